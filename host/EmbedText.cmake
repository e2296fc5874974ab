# Texts (page scripts) embedded into the program as C++ character arrays.
#
# Included, it defines quill_embed_text(TARGET INPUT NAMESPACE SYMBOL [ONE_LINE]), which adds to
# TARGET a generated source with `extern char const NAMESPACE::SYMBOL[]` holding INPUT's text,
# regenerated when INPUT changes. ONE_LINE drops whole-line // comments and joins the lines with
# spaces, for a text put in front of another whose line numbers must stay as they are.
# Run with -P, it writes one such source (the build step behind the function).
if(CMAKE_SCRIPT_MODE_FILE)
    if(ONE_LINE)
        file(READ ${INPUT} text)
        string(REGEX REPLACE "(^|\n)[ \t]*//[^\n]*" "" text "${text}")
        string(REPLACE "\n" " " text "${text}")
        string(STRIP "${text}" text)
        string(HEX "${text}" content)
    else()
        file(READ ${INPUT} content HEX)
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," content "${content}")
    get_filename_component(dir ${OUTPUT} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${OUTPUT}.tmp "namespace ${NAMESPACE} {\nextern char const ${SYMBOL}[];\nchar const ${SYMBOL}[] = { ${content} 0 };\n}\n")
    file(RENAME ${OUTPUT}.tmp ${OUTPUT})
    return()
endif()

set(QUILL_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(quill_embed_text target input namespace symbol)
    cmake_parse_arguments(PARSE_ARGV 4 arg "ONE_LINE" "" "")
    set(one_line OFF)
    if(arg_ONE_LINE)
        set(one_line ON)
    endif()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${symbol}.cpp)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${input})
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAMESPACE=${namespace} -DSYMBOL=${symbol} -DONE_LINE=${one_line}
                -P ${QUILL_EMBED_TEXT_SCRIPT}
        DEPENDS ${input} ${QUILL_EMBED_TEXT_SCRIPT}
        COMMENT "Embedding ${name}")
    target_sources(${target} PRIVATE ${output})
endfunction()
