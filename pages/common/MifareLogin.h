// The Mifare sector login that several card pages share: its three fields (sector, key type,
// key), their normalisation on leaving, the login data and the exchange.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "pages/common/CardPageLogic.h"
#include "pages/common/CommandData.h"
#include "session/ReaderConnection.h"

namespace tw {

inline constexpr std::string_view kLoginGroup = "Mifare Login";
inline constexpr std::string_view kSectorKey = "Sector";
inline constexpr std::string_view kKeyTypeKey = "KeyType";
inline constexpr std::string_view kLoginKeyKey = "Key";
// A key text that stands for one carriage return byte instead of key bytes.
inline constexpr std::string_view kCarriageReturnKey = "<CR>";

inline constexpr std::array<std::string_view, 2> kKeyTypeItems{"AA", "BB"};

inline constexpr FieldSpec kSectorField{kSectorKey, kLoginGroup, "&Sector", FieldKind::kHexEdit,
                                        2, "01", {}};
inline constexpr FieldSpec kKeyTypeField{kKeyTypeKey, kLoginGroup, "&Type", FieldKind::kHexList,
                                         2, "AA", kKeyTypeItems};
// Text and list from the defaults table: the first login key, and all three.
inline constexpr FieldSpec kLoginKeyField{kLoginKeyKey, kLoginGroup, "&Key", FieldKind::kHexList, 12, {}, {},
                                          false, DefaultId::kMifareLoginKey1, DefaultList::kMifareLoginKeys};

inline constexpr std::string_view kLoginToolTip = "Login into a sector of a ISO14443A card.";
inline constexpr ActionSpec kLoginAction{"login", kLoginGroup, "Login", kLoginToolTip, "login"};

// Sector and Type: to 2 characters when not empty. Key: to 12 characters unless it is empty,
// exactly "<CR>" or exactly 8 characters long. Any other key: the text unchanged.
std::string NormalisedLoginField(std::string_view key, std::string_view text);
// True for the keys of the login fields (ignoring case).
bool IsLoginField(std::string_view key);

// Sector, the type (only when the text is not empty), then the key ("<CR>": one carriage
// return).
CommandData MifareLoginData(bool ascii, std::string_view sector, std::string_view keyType,
                            std::string_view key);

}  // namespace tw

namespace tw {

// Login: "select" with empty data (its answer is not used), then "login" with the login data.
void SendMifareLogin(PageContext& context, std::string_view sector, std::string_view keyType,
                     std::string_view key);

}  // namespace tw
