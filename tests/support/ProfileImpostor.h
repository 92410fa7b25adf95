#pragma once

// Things a test puts in the place of a profile or settings file, each of which the
// programs must refuse at once with a message: reading any of them as a file would
// wait for ever (a named pipe), read without end (a device) or read what is no profile.

#include <string>
#include <vector>

namespace zeruba::test {

enum class ProfileImpostor { NamedPipe, Folder, Device, Socket, Oversize, Binary };

const std::vector<ProfileImpostor>& allProfileImpostors();
const char* impostorName(ProfileImpostor kind);
// The words of the refusal message that say what was found.
const char* impostorMessage(ProfileImpostor kind);
// Removes whatever is at path and puts the impostor there (named pipe, device and socket
// as makeSpecialFile makes them). Oversize: profile lines one byte over the largest profile file read.
// Binary: a short profile with a NUL byte in it.
void putProfileImpostor(const std::string& path, ProfileImpostor kind);

} // namespace zeruba::test
