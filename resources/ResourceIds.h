/* The program's resource ids, read by Tolvane.rc and by the code. Plain
   macros: the resource compiler reads this file too. */
#pragma once

#define IDI_PROGRAM 1
/* The shell's number for its common copy-files clip, which the program
   carries itself. */
#define IDR_COPY_FILES_CLIP 160
