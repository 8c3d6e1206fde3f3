// The window program's command line: its arguments read as bytes, and where each file named there
// goes, the dictionary conversion's field or the code conversion's with the item that reads it.

#include "TestMain.h"
#include "app/CommandLine.h"
#include "app/FileRoute.h"
#include "app/MainWindow.h"
#include "app/RadioGroup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using karvo::FileRoute;
using karvo::Tool;

// QTest keeps the cells of a data table as QVariant, which can hold only types known to the
// meta-type system. The declarations have to stand outside any namespace and before the first
// addColumn that uses the type.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(Tool)

namespace {

// The size is passed because the UTF-16 samples hold zero bytes: built from the literal alone,
// "\xFF\xFEn\0..." would end after three bytes.
std::string Bytes(const char* text, std::size_t size)
{
    return std::string(text, size);
}

// `count` lines, each a headword, a TAB and a translation.
std::string WordLines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "word" + std::to_string(i) + "\ttranslation\r\n";
    return lines;
}

// A short write counts as failure. The QFile closes on return, so the window under test can then
// open the file.
bool WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace

// The first two tests are tables: QTest runs the slot once for each row that the slot of the same
// name with _data adds. The last one drives real windows on files in a temporary folder.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void argumentsAreReadAsOptionsAndNames_data()
    {
        QTest::addColumn<std::vector<std::string>>("arguments");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<std::vector<std::string>>("files");
        QTest::addColumn<std::string>("unknown");
        using List = std::vector<std::string>;
        QTest::newRow("none") << List {} << false << false << List {} << std::string();
        QTest::newRow("files in order") << List {"b.txt", "a.tsv"} << false << false << List {"b.txt", "a.tsv"}
                                        << std::string();
        // --help does not stop the parsing: the name given before it is still collected.
        QTest::newRow("--help") << List {"a.txt", "--help"} << true << false << List {"a.txt"} << std::string();
        QTest::newRow("-h") << List {"-h"} << true << false << List {} << std::string();
        QTest::newRow("--version") << List {"--version"} << false << true << List {} << std::string();
        // The -- itself is not handed on as a file; everything behind it is, even what looks like
        // an option.
        QTest::newRow("after --, options are names")
            << List {"--", "--help", "-x"} << false << false << List {"--help", "-x"} << std::string();
        QTest::newRow("a lone - is a name") << List {"-"} << false << false << List {"-"} << std::string();
        // Only the first unknown option is reported. The name after it is still collected, while
        // -x appears neither as a file nor as an option.
        QTest::newRow("the first unknown option")
            << List {"--bogus", "a.txt", "-x"} << false << false << List {"a.txt"} << std::string("--bogus");
        // 0xFF and 0xFE never occur in UTF-8, so a detour through decoded text would change this
        // name and the file could no longer be opened.
        QTest::newRow("a name that is no UTF-8 stays its bytes")
            << List {"\xff\xfe.txt"} << false << false << List {"\xff\xfe.txt"} << std::string();
    }
    void argumentsAreReadAsOptionsAndNames()
    {
        QFETCH(std::vector<std::string>, arguments);
        // These pointers lead into the strings of `arguments`, which must stay alive and unresized
        // until the parsing is done. No program name is put in front.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        const karvo::CommandLine line = karvo::ParseCommandLine(argv);
        QTEST(line.help, "help");
        QTEST(line.version, "version");
        QTEST(line.files, "files");
        QTEST(line.unknownOption, "unknown");
    }

    void fileGoesToTheToolItIsFor_data()
    {
        QTest::addColumn<std::string>("head");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("currentItem");
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<int>("item"); // -2: the selection stays as it is

        // The parameters follow the order of the columns above, since QTest fills the cells of a
        // row from left to right and checks each type.
        const auto row = [](const char* name, const std::string& head, bool complete, int current, Tool tool,
                            int item) { QTest::newRow(name) << head << complete << current << tool << item; };
        // The dictionary conversion: every first line holds a TAB, in the code page the file is in.
        row("word list", "neko\tcat\r\ninu\tdog\r\n", true, 0, Tool::Dictionary, -2);
        row("empty lines between", "neko\tcat\n\n\r\ninu\tdog", true, 0, Tool::Dictionary, -2);
        row("Shift-JIS headword", "\x94\x4c\tcat\r\n", true, 0, Tool::Dictionary, -2);
        row("UTF-16LE with its mark", Bytes("\xFF\xFEn\0\t\0c\0\r\0\n\0", 12), true, 0, Tool::Dictionary, -2);
        row("UTF-16BE with its mark", Bytes("\xFE\xFF\0n\0\t\0c\0\n", 10), true, 0, Tool::Dictionary, -2);
        // The ninth line has no TAB and would send the file to the code conversion if it were
        // looked at.
        row("only eight lines are looked at", WordLines(8) + "plain\r\n", true, 0, Tool::Dictionary, -2);
        // With complete false, "inu" may go on with a TAB beyond the sample, so it says nothing.
        // The same bytes with complete true, further down, go to the code conversion.
        row("a line cut by the sample is left out", "neko\tcat\ninu", false, 0, Tool::Dictionary, -2);
        // Here the cut line is the only one there is, so it cannot be left out and its TAB
        // decides.
        row("a first line longer than the sample", "neko\tca", false, 0, Tool::Dictionary, -2);
        // The code conversion.
        row("one line without a TAB", "neko\tcat\nplain\ninu\tdog\n", true, 0, Tool::Code, -2);
        row("the last line without a TAB", "neko\tcat\ninu", true, 0, Tool::Code, -2);
        row("empty file", "", true, 3, Tool::Code, -2);
        // U+0109 is stored as 09 01 in little-endian order, and 09 alone is the byte of a TAB. A
        // search by bytes would take this for a word list.
        row("UTF-16 units, not bytes: U+0109 is no TAB", Bytes("\xFF\xFE\x09\x01\n\0", 6), true, 3, Tool::Code, 0);
        // Its item: kept when it reads the file, else the one writing the same, else the first.
        row("UTF-16LE, an item reading it kept", Bytes("\xFF\xFEx\0", 4), true, 1, Tool::Code, 1);
        // The expected values fit items 0 and 1 reading UTF-16LE, 2 and 3 JIS, 4 and 5 Shift-JIS.
        // Items 0 and 2 share a target, as do 1 and 4, and 3 and 5. That is why JIS with item 5
        // selected leads to 3, not to 2, the first that reads it.
        row("UTF-16LE, same target", Bytes("\xFF\xFEx\0", 4), true, 2, Tool::Code, 0);
        row("UTF-16LE, no item writes UTF-16: the first", Bytes("\xFF\xFEx\0", 4), true, 5, Tool::Code, 0);
        row("UTF-16LE, none selected", Bytes("\xFF\xFEx\0", 4), true, -1, Tool::Code, 0);
        row("JIS, same target", "\x1B$BF|\x1B(B\r\n", true, 0, Tool::Code, 2);
        row("JIS, kept", "\x1B$BF|\x1B(B\r\n", true, 3, Tool::Code, 3);
        row("JIS, same target UTF-16", "\x1B$BF|\x1B(B\r\n", true, 5, Tool::Code, 3);
        row("JIS, first", "\x1B$BF|\x1B(B\r\n", true, 4, Tool::Code, 2);
        row("Shift-JIS", "\x93\xFA\x96\x7B\r\n", true, 0, Tool::Code, 4);
        row("Shift-JIS, kept", "\x93\xFA\x96\x7B\r\n", true, 5, Tool::Code, 5);
        row("Shift-JIS, same target", "\x93\xFA\x96\x7B\r\n", true, 1, Tool::Code, 4);
        // Nothing sure: the item stays.
        row("zero bytes: UTF-16 without its mark", Bytes("\xE5\x65\n\0", 4), true, 0, Tool::Code, -2);
        row("UTF-16BE: no item reads it", Bytes("\xFE\xFF\0x", 4), true, 0, Tool::Code, -2);
        row("UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC\n", true, 0, Tool::Code, -2);
        row("ASCII reads alike in all", "hello\r\n", true, 0, Tool::Code, -2);
        row("EUC-JP: no item reads it", "\xA4\xA2\xA4\xA4\xA4\xA6\r\n", true, 0, Tool::Code, -2);
        // The bytes A1 to DF are single half-width characters in Shift-JIS, so A4 A2 is valid
        // there as well as in EUC-JP.
        row("Shift-JIS or EUC-JP, not sure", "\xA4\xA2\r\n", true, 0, Tool::Code, -2);
    }
    void fileGoesToTheToolItIsFor()
    {
        QFETCH(std::string, head);
        QFETCH(bool, complete);
        QFETCH(int, currentItem);
        QFETCH(Tool, tool);
        QFETCH(int, item);
        const FileRoute route = karvo::RouteFile(std::string_view(head), complete, currentItem);
        QCOMPARE(route.tool, tool);
        // An empty codeItem becomes -2, the table's mark for no change. -1 would not do, as it
        // already stands for no selection.
        QCOMPARE(route.codeItem.value_or(-2), item);
    }

    // Through the window: the full path in each tool's input field, the first file for each tool,
    // the item chosen; a name that is no file goes to the code conversion, whose run then says so.
    void windowTakesTheFilesItWasStartedWith()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(WriteFile(folder.filePath(QStringLiteral("words.tsv")), WordLines(3)));
        QVERIFY(WriteFile(folder.filePath(QStringLiteral("text.txt")), "\x93\xFA\x96\x7B\r\n"));
        QVERIFY(WriteFile(folder.filePath(QStringLiteral("second.txt")), "\x1B$BF|\x1B(B\r\n"));
        const QString previous = QDir::currentPath();
        // The names below are relative and are looked up from the current folder, so it has to
        // change before OpenFiles.
        QVERIFY(QDir::setCurrent(folder.path()));

        // The settings path lies in the temporary folder, which keeps the user's own settings out
        // of the test.
        karvo::MainWindow form(QFile::encodeName(folder.filePath(QStringLiteral("karvo.INI"))).toStdString());
        // A known start: from item 0 the Shift-JIS text.txt must lead to 4, whereas the JIS
        // second.txt would lead to 2.
        form.codeChoice->SetItemIndex(0);
        form.OpenFiles({"text.txt", "words.tsv", "second.txt", "more.tsv"});
        QCOMPARE(form.dictInputBox->currentText(), folder.filePath(QStringLiteral("words.tsv")));
        QCOMPARE(form.codeInputBox->currentText(), folder.filePath(QStringLiteral("text.txt")));
        // A 4 here also shows that second.txt, a later file for the same tool, did not change the
        // selection.
        QCOMPARE(form.codeChoice->ItemIndex(), 4);

        karvo::MainWindow missing(QFile::encodeName(folder.filePath(QStringLiteral("karvo.INI"))).toStdString());
        // The ending .tsv does not make a missing file a word list, and the folder named second
        // must not displace the first name.
        missing.OpenFiles({"nowhere.tsv", folder.path().toStdString()});
        QCOMPARE(missing.codeInputBox->currentText(), folder.filePath(QStringLiteral("nowhere.tsv")));
        QVERIFY(missing.dictInputBox->currentText().isEmpty());
        // Back to the old folder before QTemporaryDir removes this one at the end of the scope.
        QVERIFY(QDir::setCurrent(previous));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
KARVO_QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
