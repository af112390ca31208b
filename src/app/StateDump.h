// The game's state as one JSON document: what --dump-state and the script's "dump" write.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace rc {

// {config, prefs, objects, gui, ui}: every Config field, every stored preference, each scene
// object by name (the first one where a name repeats) with active/position/parent, the last GUI
// pass's labels and buttons, and the visible interface texts.
nlohmann::json StateDump();

// Writes the dump atomically (a temporary file renamed over the target), so a reader never sees
// half a document; "-" writes to standard output. False, with the reason in `error`, when the file cannot be written.
bool WriteStateDump(const std::filesystem::path& file, std::string& error);

}  // namespace rc
