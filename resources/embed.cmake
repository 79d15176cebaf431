# Turns a resource file into a C++ source that holds its bytes, so the
# program carries its resources without reading files beside it.
# -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}"
  "// Made from ${INPUT} by resources/embed.cmake.\n"
  "namespace velmora::platform {\n"
  "namespace {\n"
  "const unsigned char kBytes[] = {${bytes}0};\n"
  "}  // namespace\n"
  "extern const char* const ${SYMBOL};\n"
  "const char* const ${SYMBOL} = reinterpret_cast<const char*>(kBytes);\n"
  "}  // namespace velmora::platform\n")
