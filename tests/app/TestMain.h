#pragma once
// main() for the window's QTest programs: the program's own application object, so its title and
// its catching of failures are what the tests see.

#include "app/Application.h"

#include <QTest>

#define KARVO_QTEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        karvo::Application app(argc, argv);                                                                            \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
