# Merges each run of lines with one headword into one line: "headword /// t1,t2,..." with the
# run's distinct non-empty translations in order of first occurrence. A line is split at its first
# " /// "; a line without one has an empty headword and the text from its fifth character on as
# its translation. Headwords are compared with letter case. Lines may end in CR LF; output lines
# end in CR LF. The awk peer of `karvo-cli tab --merge`.

# Written piece by piece: building the joined line first would copy it once per translation,
# which is quadratic for a big group (a file without TABs is one group).
function flush(    i, first) {
    printf "%s /// ", group
    first = 1
    for (i = 1; i <= n; i++) {
        if (order[i] == "") continue
        printf (first ? "%s" : ",%s"), order[i]
        first = 0
    }
    printf "\r\n"
    delete seen
    n = 0
}

{
    sub(/\r$/, "")
    p = index($0, " /// ")
    if (p > 0) {
        head = substr($0, 1, p - 1)
        translation = substr($0, p + 5)
    } else {
        head = ""
        translation = substr($0, 5)
    }
    if (n > 0 && head != group) flush()
    if (n == 0) group = head
    if (!(translation in seen)) {
        seen[translation] = 1
        order[++n] = translation
    }
    pending = 1
}

END {
    if (pending) flush()
}
