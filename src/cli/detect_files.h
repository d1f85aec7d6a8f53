// The input files of `mirokel-cli detect`: a series (one number per line, as text or a
// CSV column, or a 16-bit mono PCM WAV) and the etalons (one etalon per line,
// comma-separated). A file the command cannot use is refused with a message that names
// the file, the line and the column (or, in a WAV, the byte) of the fault.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirokel::cli {

constexpr std::uintmax_t mostInputFileBytes = 64u << 20; // larger files hold more than a search can take

// Fills `samples`, or returns the refusal ("FILE:LINE:COLUMN: what is wrong").
// Text: blank lines and lines starting with '#' are skipped, the first other line may be a
// column heading; every further line holds one whole number from -32768 to 32767 (blanks
// around it, a trailing comma or a carriage return allowed). WAV: RIFF WAVE, PCM, one
// channel, 16 bits per sample.
std::string readSeriesFile(const std::string& path, std::vector<std::int16_t>& samples);

// Fills `etalons`, one row per line (blank and '#' lines skipped), or returns the refusal.
// Every value is a whole number from -32768 to 32767; the rows must be of one length.
std::string readEtalonsFile(const std::string& path, std::vector<std::vector<std::int16_t>>& etalons);

} // namespace mirokel::cli
