<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja">
<context>
    <name>karvo</name>
    <message>
        <source>Usage: karvo [OPTION...] [FILE...]
Shows the window with both tools: the dictionary conversion and the character-code
conversion.

Each FILE fills the input field of one tool: the dictionary conversion&apos;s when its first
lines hold TABs, else the character-code conversion&apos;s, whose conversion is chosen when
the file&apos;s code page is beyond doubt. The first FILE for each tool is taken.

  -h, --help     Print this help and exit
      --version  Print the version and exit

Qt&apos;s own options (-platform NAME, -style NAME, ...) are taken too.
For scripts and for work without a display, see karvo-cli(1).
</source>
        <translation>Usage: karvo [OPTION...] [FILE...]
Shows the window with both tools: the dictionary conversion and the character-code
conversion.

Each FILE fills the input field of one tool: the dictionary conversion&apos;s when its first
lines hold TABs, else the character-code conversion&apos;s, whose conversion is chosen when
the file&apos;s code page is beyond doubt. The first FILE for each tool is taken.

  -h, --help     Print this help and exit
      --version  Print the version and exit

Qt&apos;s own options (-platform NAME, -style NAME, ...) are taken too.
For scripts and for work without a display, see karvo-cli(1).
</translation>
    </message>
    <message>
        <source>karvo: unrecognized option &apos;%1&apos;
Try &apos;karvo --help&apos; for more information.
</source>
        <translation>karvo: unrecognized option &apos;%1&apos;
Try &apos;karvo --help&apos; for more information.
</translation>
    </message>
</context>
<context>
    <name>karvo::CompletionText</name>
    <message>
        <source>0.1% 未満</source>
        <translation>less than 0.1%</translation>
    </message>
    <message>
        <source> (全体の %1) </source>
        <extracomment>Stands after a count of characters; %1: &quot;4.2%&quot; or &quot;less than 0.1%&quot;</extracomment>
        <translation> (%1 of the text)</translation>
    </message>
    <message>
        <source>変換が完了しました</source>
        <translation>Conversion finished</translation>
    </message>
    <message numerus="yes">
        <source>%1 文字%2を ? に置き換えました</source>
        <extracomment>%1: how many characters; %2: their share of the text (&quot; (4.2% of the text)&quot;) or nothing</extracomment>
        <translation>
            <numerusform>%1 character%2 was replaced with ?</numerusform>
            <numerusform>%1 characters%2 were replaced with ?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 文字%2を ? に置き換えました (最初は %3 行目)</source>
        <extracomment>As the line without; %3: the line of the first such character</extracomment>
        <translation>
            <numerusform>%1 character%2 was replaced with ? (on line %3)</numerusform>
            <numerusform>%1 characters%2 were replaced with ? (the first on line %3)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 文字%2を似た文字に置き換えました</source>
        <extracomment>%1: how many characters; %2: their share of the text (&quot; (4.2% of the text)&quot;) or nothing</extracomment>
        <translation>
            <numerusform>%1 character%2 was replaced with a similar one</numerusform>
            <numerusform>%1 characters%2 were replaced with similar ones</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 文字%2を似た文字に置き換えました (最初は %3 行目)</source>
        <extracomment>As the line without; %3: the line of the first such character</extracomment>
        <translation>
            <numerusform>%1 character%2 was replaced with a similar one (on line %3)</numerusform>
            <numerusform>%1 characters%2 were replaced with similar ones (the first on line %3)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>不正なバイト列 %1 か所%2を置き換えました</source>
        <extracomment>%1: how many malformed byte sequences; %2: their share of the text (&quot; (4.2% of the text)&quot;) or nothing</extracomment>
        <translation>
            <numerusform>%1 malformed byte sequence%2 was replaced</numerusform>
            <numerusform>%1 malformed byte sequences%2 were replaced</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>不正なバイト列 %1 か所%2を置き換えました (最初は %3 行目)</source>
        <extracomment>As the line without; %3: the line of the first such sequence</extracomment>
        <translation>
            <numerusform>%1 malformed byte sequence%2 was replaced (on line %3)</numerusform>
            <numerusform>%1 malformed byte sequences%2 were replaced (the first on line %3)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>karvo::FailureMessage</name>
    <message>
        <source>ファイル %1 は開けません。 %2 </source>
        <extracomment>%1: the file&apos;s full name; %2: the system&apos;s reason (strerror)</extracomment>
        <translation>Cannot open &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; を作成できません。%2</source>
        <extracomment>%1: the file&apos;s full name; %2: the system&apos;s reason (strerror)</extracomment>
        <translation>Cannot create &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>ストリームへの書き込みエラー &quot;%1&quot;。%2</source>
        <extracomment>%1: the file&apos;s full name; %2: the system&apos;s reason (strerror)</extracomment>
        <translation>Error writing &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>ストリームへの書き込みエラー &quot;%1&quot;。%2。ファイル &quot;%1&quot; を元に戻せません。%3。不完全かもしれません。元の内容は &quot;%4&quot; にあります</source>
        <extracomment>%1: the file&apos;s full name; %2: why writing it failed; %3: why its old content could not be put back; %4: the backup that holds the old content</extracomment>
        <translation>Error writing &quot;%1&quot;: %2. The file could not be put back as it was (%3) and may be incomplete; its old content is in &quot;%4&quot;</translation>
    </message>
    <message>
        <source>コード ページが無効です</source>
        <translation>Invalid code page</translation>
    </message>
    <message>
        <source>リストのインデックスが範囲を超えています (%1)</source>
        <translation>List index out of bounds (%1)</translation>
    </message>
    <message>
        <source>文字列リストに重複した文字列は追加できません</source>
        <translation>A string list cannot take the same string twice</translation>
    </message>
    <message>
        <source>%1 に書き込めません</source>
        <extracomment>%1: the settings file&apos;s full name</extracomment>
        <translation>Cannot write the settings file &quot;%1&quot;</translation>
    </message>
    <message>
        <source>文字が失われるため出力しませんでした</source>
        <translation>Nothing was written, as characters would have been lost</translation>
    </message>
    <message>
        <source>メモリが足りません</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>変換を中止しました</source>
        <translation>The conversion was stopped</translation>
    </message>
    <message>
        <source>&quot;%1&quot; は設定ファイルとして使えません。設定は &quot;%2&quot; に保存します</source>
        <extracomment>%1: the settings file beside the program, left alone; %2: the user&apos;s own settings file</extracomment>
        <translation>&quot;%1&quot; cannot be used as the settings file; the settings are kept in &quot;%2&quot; instead</translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; の保存が途中で終わっています。元の内容は &quot;%2&quot; にあります</source>
        <extracomment>%1: the file&apos;s full name; %2: the backup that holds its old content</extracomment>
        <translation>An earlier save of &quot;%1&quot; did not finish; the file&apos;s old content is in &quot;%2&quot;</translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; を元に戻せません。%2。不完全かもしれません。元の内容は &quot;%3&quot; にあります</source>
        <extracomment>%1: the file&apos;s full name; %2: why its old content could not be put back; %3: the backup that holds the old content</extracomment>
        <translation>The file &quot;%1&quot; could not be put back as it was (%2) and may be incomplete; its old content is in &quot;%3&quot;</translation>
    </message>
</context>
<context>
    <name>karvo::FileDialog</name>
    <message>
        <source>*.* (*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>karvo::MainWindow</name>
    <message>
        <source>変換前のファイルが指定されていません</source>
        <translation>No input file is given</translation>
    </message>
    <message>
        <source>&quot;%1&quot; はフォルダです</source>
        <translation>&quot;%1&quot; is a folder</translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; が見つかりません</source>
        <translation>The file &quot;%1&quot; does not exist</translation>
    </message>
    <message>
        <source>変換後のファイルが指定されていません</source>
        <translation>No output file is given</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>履歴クリア(&amp;H)</source>
        <translation>Clear &amp;History</translation>
    </message>
    <message>
        <source>[TAB] を[ /// ]に変換</source>
        <translation>Convert [TAB] to [ /// ]</translation>
    </message>
    <message>
        <source>変換前:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>変換後:</source>
        <translation>Output:</translation>
    </message>
    <message>
        <source>変換前(&amp;C)</source>
        <translation>&amp;Input File…</translation>
    </message>
    <message>
        <source>変換後(&amp;D)</source>
        <translation>&amp;Output File…</translation>
    </message>
    <message>
        <source>ソート(&amp;S)</source>
        <translation>&amp;Sort</translation>
    </message>
    <message>
        <source>ソートする</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>ソートしない</source>
        <translation>Do not sort</translation>
    </message>
    <message>
        <source>重複(&amp;M)</source>
        <translation>&amp;Duplicates</translation>
    </message>
    <message>
        <source>重複を削除する</source>
        <translation>Merge</translation>
    </message>
    <message>
        <source>重複を削除しない</source>
        <translation>Do not merge</translation>
    </message>
    <message>
        <source>変換(&amp;E)</source>
        <translation>&amp;Convert</translation>
    </message>
    <message>
        <source>文字コードの変換</source>
        <translation>Encoding conversion</translation>
    </message>
    <message>
        <source>変換前(&amp;H)</source>
        <translation>In&amp;put File…</translation>
    </message>
    <message>
        <source>変換後(&amp;I)</source>
        <translation>O&amp;utput File…</translation>
    </message>
    <message>
        <source>文字コード選択(&amp;K)</source>
        <translation>&amp;Encoding</translation>
    </message>
    <message>
        <source>変換(&amp;J)</source>
        <translation>Con&amp;vert</translation>
    </message>
    <message>
        <source>&quot;%1&quot; は %2 のようです。このまま変換しますか？</source>
        <extracomment>%1: the input file; %2: the code page it looks like (Shift-JIS, UTF-8, JIS, UTF-16LE...)</extracomment>
        <translation>&quot;%1&quot; looks like %2. Convert it anyway?</translation>
    </message>
    <message>
        <source>&quot;%1&quot; は %2 として読めない文字を多く含んでいます。このまま変換しますか？</source>
        <extracomment>%1: the input file; %2: the code page it was to be read as</extracomment>
        <translation>Much of &quot;%1&quot; cannot be read as %2. Convert it anyway?</translation>
    </message>
    <message>
        <source>変換できませんでした</source>
        <translation>Conversion failed</translation>
    </message>
    <message>
        <source>変換が完了しました</source>
        <translation>Conversion finished</translation>
    </message>
    <message>
        <source>ファイル名の履歴をすべて消去しますか？</source>
        <translation>Clear the file name history of every field?</translation>
    </message>
    <message>
        <source>変換を中止して終了しますか？</source>
        <translation>Stop the conversion and quit?</translation>
    </message>
</context>
<context>
    <name>karvo::MessageBox</name>
    <message>
        <source>はい</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>いいえ</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>karvo::ProgressDialog</name>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
    <message numerus="yes">
        <source>残り約 %n 分</source>
        <translation>
            <numerusform>About %n minute left</numerusform>
            <numerusform>About %n minutes left</numerusform>
        </translation>
    </message>
    <message>
        <source>読み込んでいます</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>変換しています</source>
        <translation>Converting</translation>
    </message>
    <message>
        <source>ソートしています</source>
        <translation>Sorting</translation>
    </message>
    <message>
        <source>重複を削除しています</source>
        <translation>Merging duplicates</translation>
    </message>
    <message>
        <source>書き込んでいます</source>
        <translation>Writing</translation>
    </message>
    <message numerus="yes">
        <source>残り約 %n 秒</source>
        <translation>
            <numerusform>About %n second left</numerusform>
            <numerusform>About %n seconds left</numerusform>
        </translation>
    </message>
    <message>
        <source>中止しています…</source>
        <translation>Stopping…</translation>
    </message>
</context>
</TS>
