# fish completion for karvo-cli.
#
# Every option and command that `karvo-cli --help` (or `karvo-cli COMMAND --help`) prints must
# appear here: the test packaging_help_is_documented looks for them. A new option is one more
# `complete` line with its command's condition; a new command goes into $commands too.

set -l commands tab code detect list
# The code pages by number, name and aliases, as `karvo-cli list` prints them.
set -l codepages '1200 UTF-16LE utf-16 utf16le utf16 cp1200 1201 UTF-16BE utf16be cp1201 65001 UTF-8 utf8 cp65001 932 Shift-JIS shift_jis sjis cp932 windows-31j ms932 50220 JIS iso-2022-jp cp50220 50221 JIS-kana-ESC csiso2022jp cp50221 50222 JIS-kana-SO cp50222 51932 EUC-JP eucjp cp51932'

complete -c karvo-cli -s h -l help -d 'Print the help and exit'
complete -c karvo-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Print the version and exit'
complete -c karvo-cli -n "not __fish_seen_subcommand_from $commands" -f -a tab -d 'Tab-separated word list to "headword /// translation" lines'
complete -c karvo-cli -n "not __fish_seen_subcommand_from $commands" -f -a code -d 'Convert a text file between encodings'
complete -c karvo-cli -n "not __fish_seen_subcommand_from $commands" -f -a detect -d 'Guess the code page of files'
complete -c karvo-cli -n "not __fish_seen_subcommand_from $commands" -f -a list -d 'List the code pages'
complete -c karvo-cli -n "not __fish_seen_subcommand_from $commands" -s l -l list -d 'List the code pages and exit'

complete -c karvo-cli -n '__fish_seen_subcommand_from tab' -l sort -d "Sort the lines in Japanese order"
complete -c karvo-cli -n '__fish_seen_subcommand_from tab' -l merge -d 'Merge the lines of one headword'
complete -c karvo-cli -n '__fish_seen_subcommand_from tab' -l from -x -a "auto $codepages" -d 'Code page of the word list'

complete -c karvo-cli -n '__fish_seen_subcommand_from code' -l item -x -a '0 1 2 3 4 5' -d "One of the window's six conversions"
complete -c karvo-cli -n '__fish_seen_subcommand_from code' -l from -x -a "auto $codepages" -d 'Code page of the input'
complete -c karvo-cli -n '__fish_seen_subcommand_from code' -l to -x -a "$codepages" -d 'Code page to write'
complete -c karvo-cli -n '__fish_seen_subcommand_from code' -l eol -x -a 'crlf lf keep' -d 'Line ends to write (crlf by default)'
complete -c karvo-cli -n '__fish_seen_subcommand_from code' -l bom -d "Write the target's byte-order mark (the default)"
complete -c karvo-cli -n '__fish_seen_subcommand_from code' -l no-bom -d 'Write no byte-order mark'

for command in tab code
    complete -c karvo-cli -n "__fish_seen_subcommand_from $command" -l strict -d 'Fail, writing nothing, when a character is lost'
    complete -c karvo-cli -n "__fish_seen_subcommand_from $command" -s q -l quiet -d 'Do not report lost characters'
    complete -c karvo-cli -n "__fish_seen_subcommand_from $command" -s o -l output-dir -x -a '(__fish_complete_directories)' -d 'Convert each file into this folder'
end
