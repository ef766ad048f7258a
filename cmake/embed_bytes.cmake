# Writes a C++ source that holds files' bytes as arrays, so that the program
# carries them without reading anything at run time.
#
#   cmake -DINPUTS="a.png|b.png" -DNAMES="kA|kB" -DHEADER=x/y.h -DOUTPUT=out.cpp
#         -P embed_bytes.cmake
#
# The lists are separated by "|", which a command line passes whole.
#
# Each NAME becomes `const std::uint8_t NAME[]` and `const std::size_t
# NAMESize` in namespace vimble::embedded, declared in HEADER.
string(REPLACE "|" ";" INPUTS "${INPUTS}")
string(REPLACE "|" ";" NAMES "${NAMES}")
list(LENGTH INPUTS count)
list(LENGTH NAMES name_count)
if(NOT count EQUAL name_count)
  message(FATAL_ERROR "embed_bytes: ${count} inputs but ${name_count} names")
endif()
set(text "// Made by cmake/embed_bytes.cmake from the files it names; not to be edited.\n")
string(APPEND text "#include \"${HEADER}\"\n\nnamespace vimble::embedded {\n")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET INPUTS ${i} input)
  list(GET NAMES ${i} name)
  file(READ "${input}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  # 32 bytes a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" hex "${hex}")
  get_filename_component(file_name "${input}" NAME)
  string(APPEND text "\n// ${file_name}\nextern const std::uint8_t ${name}[] = {\n${hex}\n};\n")
  string(APPEND text "extern const std::size_t ${name}Size = ${bytes};\n")
endforeach()
string(APPEND text "\n}  // namespace vimble::embedded\n")
file(WRITE "${OUTPUT}" "${text}")
