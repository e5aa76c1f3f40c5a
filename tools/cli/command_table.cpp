// The commands and their help texts.
#include "tools/cli/commands.h"

// Each row is an aggregate filled by position in the field order of Command: name, summary, help,
// function, writesSettings. Reordering the fields there means reordering the rows here. A row that
// stops after its function gets writesSettings = false; set, unset, trace and dump pass true, so a
// new command that can cause a settings write must do so too. The help is one string made of
// adjacent literals, so a comma between two of them would start the next field. Some help repeats
// values kept in code: the defaults ZURUREDU and info in command_trace.cpp, the 200 ms of
// kPollInterval in command_tail.cpp. Change both together.
const Command kCommands[] = {
    {"config", "show the trace settings, what they mean, and where output goes",
     "usage: zururedu config\n"
     "\n"
     "Shows the six trace settings as a process would read them now: each value,\n"
     "whether it is set or would be the default, and what it means in force. Then\n"
     "the trace directory and where it comes from, and the event log's directory\n"
     "and file. Changes nothing (the library itself writes missing values back).\n",
     RunConfig},
    {"set", "write one trace setting, after checking the value",
     "usage: zururedu set [--keep] NAME VALUE\n"
     "\n"
     "NAME is a registry value name or its alias:\n"
     "  debugger   Trace with OutputDebugString   yes or no\n"
     "  level      Trace Level                    verbose, info, inout, warning, error,\n"
     "                                            fatal, none, or a number 0..99\n"
     "  modules    Trace Modules                  module names separated by blanks or\n"
     "                                            commas; all or * for every module\n"
     "  append     Trace Append                   yes or no\n"
     "  directory  Trace Directory                a directory (a warning when it does\n"
     "                                            not exist or cannot be written)\n"
     "  buflen     Trace Buffer Length            bytes a dump shows, 0..4294967295\n"
     "  eventlog   EventLogDirectory              the directory of the event log\n"
     "                                            (vesk.log), under ...\\Vesk\\Event Log\n"
     "  --keep     write VALUE only when the setting is missing or unreadable (as\n"
     "             the library counts it missing); a value there is kept (not for\n"
     "             eventlog)\n"
     "A refused value changes nothing. Processes read the settings at their first\n"
     "trace call: running processes keep what they read.\n",
     RunSet, true},
    {"unset", "remove one trace setting (the library writes its default back)",
     "usage: zururedu unset NAME\n"
     "\n"
     "Removes one trace setting (NAME as for set). The next process that traces\n"
     "writes the default back; a removed Trace Directory (or eventlog) is derived\n"
     "again from the installation data.\n",
     RunUnset, true},
    {"trace", "write one trace line through the library",
     "usage: zururedu trace [--module M] [--level L] [--] TEXT...\n"
     "\n"
     "Writes TEXT as one trace line through the library, then says on standard\n"
     "error where the line went or why it went nowhere. Exit status 0 when it was\n"
     "traced, 1 when not.\n"
     "  --module M  the module of the line (default ZURUREDU)\n"
     "  --level L   its level: a level name or 0..99 (default info)\n"
     "  --          ends the options: what follows is TEXT, dashes and all\n",
     RunTrace, true},
    {"dump", "write a hex dump of a file's bytes through the library",
     "usage: zururedu dump [--module M] [--level L] [--title T] FILE\n"
     "\n"
     "Dumps the bytes of FILE (at most Trace Buffer Length of them) through the\n"
     "library, then says on standard error where the dump went or why it went\n"
     "nowhere. Exit status 0 when it was traced, 1 when not.\n"
     "  --module M  the module of the dump (default ZURUREDU)\n"
     "  --level L   its level: a level name or 0..99 (default info)\n"
     "  --title T   its title line (default: the file name)\n",
     RunDump, true},
    {"files", "list the trace files, newest first",
     "usage: zururedu files\n"
     "\n"
     "Lists the trace files in the trace directory, newest first: size in bytes\n"
     "and path, one file a line. The file of a process that still runs is marked\n"
     "[running] ([running without a buffer file] when the library could not make\n"
     "one: what it buffers is lost if it is killed); the file of one that ended\n"
     "without closing it (killed, crashed) is marked [not closed: run zururedu\n"
     "recover]: what it had buffered is still in its buffer file\n"
     "\"<trace file>.buffer\" beside it (never listed itself). After the list,\n"
     "standard error gets the lnav command that opens the trace files and vesk.log\n"
     "as one timeline (the package installs lnav's formats).\n",
     RunFiles},
    {"recover", "write into their trace files what dead processes had buffered",
     "usage: zururedu recover [DIRECTORY]\n"
     "\n"
     "For each buffer file \"<trace file>.buffer\" in DIRECTORY (default: the\n"
     "trace directory), left by a process that ended without closing its trace\n"
     "file (killed, crashed), appends the lines and dumps it had buffered to the\n"
     "trace file, in call order and exactly once, and removes the buffer file.\n"
     "The next process that traces in the directory does the same. Says what\n"
     "became of each buffer file, one line each, then how many there were. A\n"
     "buffer file whose process still runs is left alone, and so is one that is\n"
     "damaged or of another version, one that cannot be opened (another user's),\n"
     "and one whose trace file is gone or replaced.\n"
     "Exit status 0 when every buffer file was recovered, removed as unused or is\n"
     "still in use; 1 when one was left alone for another reason, could not be\n"
     "removed after its recovery, or a recovery failed halfway (run it again: it\n"
     "redoes what was cut short, still once).\n",
     RunRecover},
    {"prune", "remove the trace files last written more than DAYS days ago",
     "usage: zururedu prune --older-than DAYS [--dry-run] [DIRECTORY]\n"
     "\n"
     "Removes the trace files in DIRECTORY (default: the trace directory, the one\n"
     "zururedu files lists) last written more than DAYS days ago (DAYS times 24\n"
     "hours; a whole number from 0 to 4294967295). Says what became of each old\n"
     "one, one line each in name order, then how many there were.\n"
     "  --older-than DAYS  remove trace files last written more than DAYS days ago\n"
     "  --dry-run          say what would be removed, and remove nothing\n"
     "Left alone: the file of a process that still runs, and one whose buffer file\n"
     "\"<trace file>.buffer\" awaits recovery (run zururedu recover first). Only\n"
     "regular files named as trace files directly in DIRECTORY are removed: a\n"
     "symbolic link, a directory or a file of more than one hard link under such a\n"
     "name is skipped, never followed; DIRECTORY itself must not be a symbolic\n"
     "link. Buffer files are never removed (zururedu recover does that).\n"
     "Exit status 0 when every old trace file that may go went (with --dry-run:\n"
     "nothing was removed); 1 when one could not be removed.\n",
     RunPrune},
    {"tail", "print a trace file with what its process still buffers",
     "usage: zururedu tail [--follow] FILE\n"
     "\n"
     "Prints the trace file FILE and after it the lines and dumps its process has\n"
     "traced but not yet written to the file (they are in its buffer file), in\n"
     "call order, changing neither file and leaving the process alone. The bytes\n"
     "are the file's own (on Windows its lines end in CR LF).\n"
     "  --follow  go on printing what is traced next, as it comes (a look every\n"
     "            200 ms); Ctrl-C ends it with status 0\n"
     "A note on standard error says when the process ended without closing the\n"
     "file (what follows the file's bytes then comes from its buffer file), and\n"
     "when the buffer file is damaged or cannot be read: then the trace file alone\n"
     "is printed.\n",
     RunTail},
    {"log", "show the event log's path and its last lines",
     "usage: zururedu log [-n N]\n"
     "\n"
     "Prints the path of the event log vesk.log, then its last lines. The library\n"
     "records its set-up failures there. A log that does not exist yet means\n"
     "nothing has been recorded; one that cannot be read is a failure (status 1).\n"
     "  -n N  how many of the last lines (default 20)\n",
     RunLog},
    {"listen", "print what processes send to the debugger channel, as it arrives",
     "usage: zururedu listen [--pid N] [--module M] [--grep TEXT] [--output FILE] [--count N] [--time] [--global]\n"
     "\n"
     "Receives the OutputDebugString texts of every process (Windows), among them\n"
     "the trace lines of hosts with Trace with OutputDebugString = yes. Prints each\n"
     "line of each text as it arrives, after the sender's process id in brackets\n"
     "and, with --time, the local time of arrival. A dump is one text: its lines\n"
     "each get the process id.\n"
     "  --pid N        only the texts of process N\n"
     "  --module M     only texts whose first line is a trace line of module M (a\n"
     "                 list as Trace Modules takes it; the line's module column holds\n"
     "                 the first 14 characters of the name, compared ignoring case)\n"
     "  --grep TEXT    only the lines that contain TEXT\n"
     "  --output FILE  append the printed lines to FILE too\n"
     "  --count N      end after N texts have printed\n"
     "  --time         print the local time of arrival before each line\n"
     "  --global       the names of session 0 (services); needs an administrator\n"
     "Ctrl-C ends it. Only one listener can run at a time: a second one fails.\n"
     "Texts are queued as they arrive and printed in whole writes; when the queue\n"
     "is full, texts are dropped and the listener says how many. A stopped\n"
     "listener (Ctrl-Z) makes every process that sends a text wait the debug\n"
     "output protocol's 10 s for each text. On Linux the debugger channel is each\n"
     "process's standard error: the command says so and exits with status 2.\n",
     RunListen},
};
// Worked out here because this is where the array's size is known: commands.h declares kCommands
// without a bound, and sizeof on that incomplete type does not compile. The division follows the
// rows by itself, eleven rows giving 11, so adding or removing a command needs no edit here. Both
// objects are const, which at namespace scope would keep them private to this source file; the
// extern declarations in commands.h give them external linkage, so that include has to stay even
// though the table would look complete with the struct alone.
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];
