// The program's strings are UTF-8, and the database client library reads file names in
// the character set of the locale: the tests run, as the program does, under a UTF-8
// locale whatever the environment says.

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
