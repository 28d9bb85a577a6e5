// The program's message boxes with their fixed titles.
#pragma once

#include <QString>
#include <string_view>

class QWidget;

namespace tw {
inline constexpr std::string_view kErrorTitle = "Error";
}  // namespace tw

// Error icon, title "Error", an OK button.
void ShowErrorBox(QWidget* parent, const QString& text);
void ShowErrorBox(QWidget* parent, std::string_view text);
