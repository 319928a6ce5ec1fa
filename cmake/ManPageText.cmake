# cmake -DGROFF=groff -DPAGE=x.1 -DTEXT=x.txt -P ManPageText.cmake
# Formats a man page as plain text for Windows: no overstriking or terminal
# escapes, lines ended by CR LF.
execute_process(
  COMMAND ${GROFF} -Kutf8 -man -Tutf8 -rLL=78n -rHY=0 -P-c -P-b -P-o -P-u "${PAGE}"
  OUTPUT_VARIABLE text
  COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TEXT}" "${text}")
