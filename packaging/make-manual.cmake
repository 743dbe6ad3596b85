# The user manual: the README's sections for users, turned into one HTML page with cmark.
# cmake -DREADME=... -DCMARK=... -DVERSION=... -DOUTPUT=... -P make-manual.cmake
set(sections "Using the wizard" "The command-line tool" "Branding a copy" "Install" "Where your files are")

file(STRINGS "${README}" lines ENCODING UTF-8)
set(markdown "")
set(keep FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^## (.*)$")
        list(FIND sections "${CMAKE_MATCH_1}" found)
        if(found GREATER -1)
            set(keep TRUE)
        else()
            set(keep FALSE)
        endif()
    endif()
    if(NOT keep OR line MATCHES "^!\\[")
        continue()
    endif()
    # Links into the repository lead nowhere from the installed page: their text stays.
    string(REGEX REPLACE "\\[([^]]*)\\]\\((docs/|LICENSE)[^)]*\\)" "\\1" line "${line}")
    string(APPEND markdown "${line}\n")
endforeach()
if(markdown STREQUAL "")
    message(FATAL_ERROR "make-manual: no user section found in ${README}")
endif()

get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(WRITE "${folder}/manual.md" "${markdown}")
execute_process(COMMAND "${CMARK}" --to html "${folder}/manual.md" OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "make-manual: cmark failed on ${folder}/manual.md")
endif()
file(WRITE "${OUTPUT}.tmp" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>Optiloom ${VERSION} user manual</title>
<style>
body { font-family: sans-serif; line-height: 1.5; max-width: 52em; margin: 2em auto; padding: 0 1em; color: #1a1a1a; }
h1 { color: #1f4e8c; }
pre { background: #f3f5f8; padding: 0.8em; overflow-x: auto; }
code { font-family: monospace; }
table { border-collapse: collapse; }
td, th { border: 1px solid #c8ced8; padding: 0.3em 0.6em; text-align: left; }
</style>
</head>
<body>
<h1>Optiloom ${VERSION} user manual</h1>
${body}</body>
</html>
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
