# cmake -DFROM=FOLDER -DTO=FOLDER -DFILES=A|B|... -P crlf.cmake: copies each file named (relative
# to FROM) to the same name below TO with CR LF line ends, for the Windows download,
# where Notepad and the HDL tools' editors meet them. Files already in CR LF stay as they are.
string(REPLACE "|" ";" FILES "${FILES}")
foreach(name IN LISTS FILES)
  file(READ ${FROM}/${name} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  get_filename_component(folder ${TO}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${TO}/${name}.tmp "${text}")
  file(RENAME ${TO}/${name}.tmp ${TO}/${name})
endforeach()
