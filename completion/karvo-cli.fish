# fish completion for karvo-cli.
#
# Every option and command that `karvo-cli --help` (or `karvo-cli COMMAND --help`) prints must
# appear here: the test packaging_help_is_documented looks for them. A new option is one more
# `complete` line with its command's condition; a new command goes into $commands too.

set -l commands tab code detect

complete -c karvo-cli -s h -l help -d 'Print the help and exit'
complete -c karvo-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Print the version and exit'
complete -c karvo-cli -n "not __fish_seen_subcommand_from $commands" -f -a tab -d 'Tab-separated word list to "headword /// translation" lines'
complete -c karvo-cli -n "not __fish_seen_subcommand_from $commands" -f -a code -d 'Convert a text file between encodings'
complete -c karvo-cli -n "not __fish_seen_subcommand_from $commands" -f -a detect -d 'Guess the code page of files'

complete -c karvo-cli -n '__fish_seen_subcommand_from tab' -l sort -d "Sort the lines in Japanese order"
complete -c karvo-cli -n '__fish_seen_subcommand_from tab' -l merge -d 'Merge the lines of one headword'

complete -c karvo-cli -n '__fish_seen_subcommand_from code' -l item -x -a '0 1 2 3 4 5' -d "One of the window's six conversions"
complete -c karvo-cli -n '__fish_seen_subcommand_from code' -l from -x -a 'auto 1200 1201 65001 932 50220 50221 50222 51932' -d 'Code page of the input'
complete -c karvo-cli -n '__fish_seen_subcommand_from code' -l to -x -a '1200 1201 65001 932 50220 50221 50222 51932' -d 'Code page to write'

for command in tab code
    complete -c karvo-cli -n "__fish_seen_subcommand_from $command" -l strict -d 'Fail, writing nothing, when a character is lost'
    complete -c karvo-cli -n "__fish_seen_subcommand_from $command" -s q -l quiet -d 'Do not report lost characters'
    complete -c karvo-cli -n "__fish_seen_subcommand_from $command" -s o -l output-dir -x -a '(__fish_complete_directories)' -d 'Convert each file into this folder'
end
