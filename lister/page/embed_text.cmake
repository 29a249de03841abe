# Turns a text file into a C++ source holding its bytes with CR LF line ends, so the program
# carries the file and needs nothing beside it at run time.
# Usage: cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -DNAMESPACE=ns -P embed_text.cmake
file(READ "${INPUT}" hex HEX)
# Normalise the line ends whatever the checkout did: drop every CR, then put one before each LF.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1," pairs "${hex}")
string(REPLACE "0d," "" pairs "${pairs}")
string(REPLACE "0a," "0d,0a," pairs "${pairs}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])," "0x\\1," bytes "${pairs}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace ${NAMESPACE} {\n"
  "extern const unsigned char ${SYMBOL}[];\n"
  "extern const std::size_t ${SYMBOL}Size;\n"
  "const unsigned char ${SYMBOL}[] = {\n  ${bytes}\n};\n"
  "const std::size_t ${SYMBOL}Size = sizeof(${SYMBOL});\n"
  "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
