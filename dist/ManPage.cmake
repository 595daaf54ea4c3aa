# Writes the manual page from the program's own help texts (the program's, then every
# command's), so the page and --help never tell different things.
#   cmake -DPROGRAM=path/to/tarvelo -DVERSION=x.y.z -DOUTPUT=tarvelo.1 -P ManPage.cmake
set(ENV{QT_QPA_PLATFORM} offscreen)

# The text as roff shows it verbatim: backslashes and dashes escaped, no line taken for a
# request.
function(roff_verbatim text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(help_of out)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} --help
                  OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed: ${errors}")
  endif()
  roff_verbatim("${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of(main)
help_of(install --install)
set(page ".TH TARVELO 1 \"\" \"Tarvelo ${VERSION}\" \"User Commands\"
.SH NAME
tarvelo \\- batch video and audio converter
.SH SYNOPSIS
.B tarvelo
[\\fB\\-st\\fR] [\\fIfile\\fR...]
.br
.B tarvelo \\-\\-install
.br
.B tarvelo
\\fIcommand\\fR [\\fIoptions\\fR] [\\fB\\-\\-\\fR] [\\fIfile\\fR...]
.SH DESCRIPTION
Without a command, tarvelo starts the application; the files given (media files or
items lists) are added to its list. The commands below run the same jobs without a window.
A file named \\fB\\-\\fR stands for the names read from standard input, one a line, and
\\fB\\-\\-list \\-\\fR reads an items list from standard input. The words after
\\fB\\-\\-\\fR are files, even those that begin with a dash.
.PP
.nf
${main}.fi
.SS tarvelo \\-\\-install
.nf
${install}.fi
.SH COMMANDS
")
foreach(command convert split join cd play record capture watch)
  help_of(text ${command})
  string(APPEND page ".SS tarvelo ${command}\n.nf\n${text}.fi\n")
endforeach()
string(APPEND page ".SH EXIT STATUS
0 when the command did all it was asked, 1 when some of it failed (or its output could
not be written), 2 when it could not start (a usage or scenario error), 128 + \\fIn\\fR
when stopped by signal \\fIn\\fR.
.SH ENVIRONMENT
.TP
.B TARVELO_HOME
The application home (scenarios, items lists, help pages); by default
\\fI$XDG_DATA_HOME/tarvelo\\fR.
.TP
.B XDG_CONFIG_HOME
Holds the settings file \\fIQuillbrook/Tarvelo.conf\\fR.
.SH FILES
.TP
.I $XDG_DATA_HOME/tarvelo/Scens/*.xml
The converting scenarios.
.TP
.I $XDG_CONFIG_HOME/Quillbrook/Tarvelo.conf
The settings.
")
file(WRITE "${OUTPUT}" "${page}")
