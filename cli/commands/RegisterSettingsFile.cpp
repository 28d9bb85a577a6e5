#include "cli/commands/RegisterSettingsFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

#include "cli/commands/KeptSettingsSection.h"
#include "readerlib/InputFile.h"
#include "session/AsciiText.h"
#include "session/AtomicFileWriter.h"
#include "session/SettingsDocument.h"
#include "session/SettingsSections.h"
#include "session/SettingsWriter.h"
#include "session/TextTokenizer.h"

namespace tw::cli {
namespace {

// The whole text of an existing settings file, with the checks the program applies when it
// opens one: a regular file within the read limit. Empty `error` on success.
std::string ReadSettingsText(const std::string& path, std::string& error) {
  InputFile file = ReadInputFile(path, SettingsDocument::kMaxLoadBytes);
  if (file.ok()) return std::move(file.bytes);
  error = InputFileProblem(file, path, "settings file");
  if (file.status == InputFile::Status::kTooLarge) error += " It is left as it is.";
  return {};
}

std::string RegisterSectionText(const RegisterValues& values) {
  SettingsWriter writer;
  writer.BeginSection(RegisterSettingsSection::kName);
  for (const auto& [key, value] : RegisterSettingsSection::Store(values)) writer.WriteText(key, value);
  writer.EndSection();
  return writer.Content();
}

}  // namespace

RegisterSettingsFile::Loaded RegisterSettingsFile::Load(const std::string& path) {
  Loaded loaded;
  SettingsSections sections;
  KeptSettingsSection registers(RegisterSettingsSection::kName);
  sections.Attach(registers);
  const SettingsDocument::Result read = SettingsDocument(sections).Open(path, true);
  if (!read.ok()) {
    loaded.error = read.message;
    return loaded;
  }
  if (!registers.Found()) {
    loaded.error = "\"" + path + "\" holds no [Register] section.";
    return loaded;
  }
  for (const SettingsEntry& entry : registers.Entries()) loaded.pairs.emplace_back(entry.key, entry.value);
  return loaded;
}

std::string RegisterSettingsFile::Save(const std::string& path, const RegisterValues& values) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return "Cannot open \"" + path + "\": " + std::strerror(errno);
    // A new file: the whole settings file, with empty sections for the other pages.
    SettingsSections sections;
    std::deque<KeptSettingsSection> kept;
    for (const std::string_view name : SettingsSections::kOrder) sections.Attach(kept.emplace_back(name));
    std::vector<SettingsEntry> entries;
    for (auto& [key, value] : RegisterSettingsSection::Store(values)) entries.push_back({key, value});
    for (KeptSettingsSection& section : kept) {
      if (section.SectionName() == RegisterSettingsSection::kName) section.SetEntries(entries);
    }
    const SettingsDocument::Result written = SettingsDocument(sections).Save(path, true);
    return written.ok() ? std::string() : written.message;
  }

  // A file that cannot be read is not overwritten: what it holds besides the section would be
  // lost.
  std::string error;
  const std::string text = ReadSettingsText(path, error);
  if (!error.empty()) return error;
  const AtomicFileWriter::Result written =
      AtomicFileWriter::Replace(path, ReplaceRegisterSection(text, RegisterSectionText(values)));
  return written.ok ? std::string() : written.message;
}

// The section begins at the first "[...]" whose name is "Register" (blanks and case ignored, as
// the program reads it) and runs to the next "[" or the end of the text.
std::string RegisterSettingsFile::ReplaceRegisterSection(std::string_view fileText, std::string_view section) {
  TextTokenizer tokens(fileText, "[]");
  while (const std::optional<std::string_view> token = tokens.Next()) {
    const auto begin = static_cast<std::size_t>(token->data() - fileText.data());
    if (begin == 0 || fileText[begin - 1] != '[') continue;
    if (!EqualsIgnoringBlanksAndCase(*token, RegisterSettingsSection::kName)) continue;
    const std::size_t end = fileText.find('[', begin + token->size());
    std::string result(fileText.substr(0, begin - 1));
    result += section;
    if (end != std::string_view::npos) result += fileText.substr(end);
    return result;
  }
  std::string result(fileText);
  if (!result.empty() && result.back() != '\n') result += "\r\n";
  return result + std::string(section);
}

}  // namespace tw::cli
