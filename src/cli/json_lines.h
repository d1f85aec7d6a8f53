// JSON on standard output, one compact line per value. Every write is checked: output
// that cannot be written (a full disk, a closed pipe, standard output closed) is a
// failure that the command reports, never a silent success.
#pragma once

#include "app/result_files.h"

namespace mirokel::cli {

// The compact text and a newline on standard output, flushed so that a reader of the
// lines sees each as soon as its command is done. False, after saying why on standard
// error, when the line could not be written.
bool printJsonLine(const Json& value);
bool printJsonLine(const std::string& text);

// Gives standard input, output and error a file when the process started without one,
// so that no file the command opens takes their place: a closed standard output becomes
// one that refuses every write, which the first write then reports.
void reserveStandardStreams();

// The command's exit status once standard output is flushed: a failure when what it
// printed could not be written.
int finishStandardOutput(int status);

} // namespace mirokel::cli
