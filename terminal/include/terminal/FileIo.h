// Whole-file reading and writing for the files the program keeps (macros, logs).
//
// Only regular files are read or written: a name that points at a pipe or a device is refused
// instead of blocking the user interface.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// The whole content, or nothing when the file is missing, unreadable or not a regular file.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path);

// Replaces the file's content with `bytes`. The new content is written to a temporary file in
// the same folder, flushed to disk and renamed over the old file, so a failure at any point
// leaves the old content whole. A symbolic link is kept and its target replaced; an existing
// file keeps its permissions. False when anything failed (the old file is then untouched).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Appends `bytes` at the end of the file, creating it when missing. False when the file cannot
// be opened, is not a regular file, or not everything was written.
bool AppendToRegularFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tw
