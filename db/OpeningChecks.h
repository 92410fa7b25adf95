#pragma once

// The checks a data set passes before it is used, once it is attached and its basic
// information (AccInf) is loaded: its version against the program's minimum data
// version, the operator's right on the data, the operator's rights on all of its
// branches and its data password, in this order. The first refusal stops the checks;
// the caller shows its lines and releases the data. The password is asked last, so that
// an operator without the rights learns nothing about it.

#include <functional>
#include <string>
#include <vector>

namespace zeruba::db {

class TDM;

enum class TOpeningCheck { Passed, DataVersion, DataPassword, DataRight, BranchRights };

// How the data password is asked: the screen's dialog (TDM::CheckDataPassword) or a
// batch source. True when the password is right (or none is set).
using TDataPasswordCheck = std::function<bool()>;

// Runs the four checks on the attached data; SystemDef.DataVersionText receives the
// data version. A failure while counting branches has been reported and is raised.
TOpeningCheck RunOpeningChecks(TDM& dm, const std::string& minimumDataVersion, const TDataPasswordCheck& checkPassword);

// The lines of the refusal message (without a question), one per line.
std::vector<std::string> OpeningCheckLines(TOpeningCheck refusal, const std::string& minimumDataVersion);

// Compares what was typed with the data password: both exact and case-sensitive, the
// typed text trimmed of half- and full-width blanks at both ends.
bool DataPasswordMatches(const std::string& typed, const std::string& dataPassword);

} // namespace zeruba::db
