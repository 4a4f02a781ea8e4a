# Renders one Markdown guide to a standalone HTML page: cmake -DMARKDOWN=cmark-gfm -DINPUT=x.md -DOUTPUT=x.html -P render-doc.cmake
#
# GitHub's flavour (the guides have tables), raw HTML kept (the codes' <a id> anchors), an id on
# every heading as GitHub gives it, and links to the other guides' .md pointed at their .html.
# The text holds semicolons, so it is never handled as a CMake list.
cmake_minimum_required(VERSION 3.25)
foreach(variable MARKDOWN INPUT OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "render-doc.cmake needs -D${variable}=...")
  endif()
endforeach()

execute_process(
  COMMAND "${MARKDOWN}" --unsafe --table-prefer-style-attributes
          -e table -e autolink -e strikethrough -e tagfilter "${INPUT}"
  OUTPUT_VARIABLE body
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${MARKDOWN} failed on ${INPUT}: ${status}")
endif()

# A heading's id as GitHub makes it: its text lower-cased, without markup and punctuation,
# blanks as hyphens; a repeated one numbered.
function(heading_id text taken result)
  string(REGEX REPLACE "<[^>]*>" "" text "${text}")
  string(REGEX REPLACE "&[#a-zA-Z0-9]+;" "" text "${text}")
  string(TOLOWER "${text}" text)
  string(REGEX REPLACE "[^a-z0-9 _-]" "" text "${text}")
  string(REPLACE " " "-" text "${text}")
  set(id "${text}")
  set(number 0)
  while(id IN_LIST ${taken})
    math(EXPR number "${number} + 1")
    set(id "${text}-${number}")
  endwhile()
  set(${result} "${id}" PARENT_SCOPE)
endfunction()

set(rest "${body}")
set(body "")
set(ids "")
set(title "")
while(TRUE)
  string(REGEX MATCH "<h([1-6])>([^\n]*)</h[1-6]>" heading "${rest}")
  if(heading STREQUAL "")
    break()
  endif()
  set(level "${CMAKE_MATCH_1}")
  set(text "${CMAKE_MATCH_2}")
  if(title STREQUAL "" AND level STREQUAL "1")
    string(REGEX REPLACE "<[^>]*>" "" title "${text}")
  endif()
  heading_id("${text}" ids id)
  list(APPEND ids "${id}")
  string(FIND "${rest}" "${heading}" start)
  string(LENGTH "${heading}" length)
  math(EXPR end "${start} + ${length}")
  string(SUBSTRING "${rest}" 0 ${start} before)
  string(SUBSTRING "${rest}" ${end} -1 rest)
  string(APPEND body "${before}<h${level} id=\"${id}\">${text}</h${level}>")
endwhile()
string(APPEND body "${rest}")

# A relative link to a guide (no scheme, no absolute path) goes to its HTML page.
# (Two passes: CMake refuses a reference to a group that matched nothing.)
string(REGEX REPLACE "href=\"([^\":#/][^\":#]*)\\.md#" "href=\"\\1.html#" body "${body}")
string(REGEX REPLACE "href=\"([^\":#/][^\":#]*)\\.md\"" "href=\"\\1.html\"" body "${body}")

if(title STREQUAL "")
  get_filename_component(title "${INPUT}" NAME_WE)
endif()
file(WRITE "${OUTPUT}" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>${title}</title>
<style>table { border-collapse: collapse; } th, td { border: 1px solid #999; padding: 0.2em 0.5em; }</style>
</head>
<body>
${body}</body>
</html>
")
