# Writes INPUT's text into OUTPUT as `extern char const quill::bridge::SYMBOL[]`.
file(READ ${INPUT} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," content "${content}")
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUTPUT}.tmp "namespace quill::bridge {\nextern char const ${SYMBOL}[];\nchar const ${SYMBOL}[] = { ${content} 0 };\n}\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
