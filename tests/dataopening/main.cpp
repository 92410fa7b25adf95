// The program's strings are UTF-8, and the database client library reads file names in
// the character set of the locale: the tests run, as the program does, under a UTF-8
// locale whatever the environment says. An application object serves the timer tests
// (created first: it sets the locale from the environment).

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
