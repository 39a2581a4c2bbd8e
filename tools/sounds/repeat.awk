# Repeats each voice's music lines n times (abc2midi has no part repeats across voices), so a
# loop can be cut from the middle of a longer render; header and directive lines pass through.
function flush(  i) { for (i = 0; i < n; i++) printf "%s", body; body = "" }
/^[A-Za-z]:|^%/ { if (/^V:/) flush(); print; next }
{ body = body $0 "\n" }
END { flush() }
