#include "registers/RegisterDescriptions.h"

#include "session/TextValue.h"

namespace tw {

using enum FirmwareFamily;
namespace {

constexpr std::string_view kTimerTextMifare015 =
    "This two registers are interpreted as 16 bit value which defines the timeout used "
    "for reader card communication. The shortest timeout available is 164 ms. The longest "
    "timeout time is around 16,3 seconds (FFFFh). One timeout value tick has the duration "
    "of ca. 300 µs. Value 0000h is not allowed and internally set to 0001h. 00FFh is the "
    "16 bit default value.";

constexpr std::string_view kTimerTextZwyn =
    "The RF time out is used as reader card communication timeout. One time slice is "
    "around 300us. The longest timeout value is 19,7 seconds (FFFFh). Value 0000h is not "
    "allowed and internally set to 0001h. 0300h is the 16bit default value (~230ms).";

constexpr DescriptionRow kDescriptions[] = {
    {"Station ID", FamilySet{Mifare014, Mifare015, Iso09, Zwyn20, Korvatin1, Plenivox10, Zwyn21, Mifare1, Zwyn22, Zwyn2, Plenivox1},
     "The station ID is used in binary mode to address a device in party line set up. The "
     "station ID has the range of 01h to FEh and can be set freely. The value 00h is "
     "reserved for the bus master. All readers send their response to this device. The "
     "broadcast message (FFh) forces all readers to response to the command."},
    {"Baud Rate", FamilySet{Mifare014, Mifare015, Iso09, Zwyn20, Korvatin1, Plenivox10, Zwyn21, Mifare1, Zwyn22, Zwyn2, Plenivox1},
     "The baud rate register defines the communication speed of the reader device."},
    {"TMR low", FamilySet{Mifare015},
     kTimerTextMifare015},
    {"TMR low", FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1},
     kTimerTextZwyn},
    {"TMR high", FamilySet{Mifare015},
     kTimerTextMifare015},
    {"TMR high", FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1},
     kTimerTextZwyn},
    {"Binary Watchdog Timer", FamilySet{Iso09},
     "The binary watchdog timer defines the maximum delay time between two byte in binary "
     "protocol mode sent from the host to the reader. In binary protocol mode the binary "
     "watchdog timer should be enabled in order to detect incomplete or corrupted frames. "
     "The value FFh is revered and should not be used. The value 00h sets the timeout to a "
     "minimum."},
    {"Timeout Value", FamilySet{Iso09},
     "The timeout value defines the delay time between two responses of the reader. It has "
     "only effect in continuous read mode. To enable the timeout the single shot flag has "
     "to be set. See above protocol configuration register. One timeout slice is 100msec. "
     "Exact timing depends on the used protocol. Value 00h indicates no delay time."},
    {"Timeout Value", FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1},
     "The timeout value defines the delay time between two responses of the reader. It has "
     "only effect in continuous read mode. To enable the timeout the single shot flag has "
     "to be set. See above protocol configuration register. One timeout slice is around "
     "100msec. Exact timing depends on the used protocol. Value 00h indicates no delay "
     "time."},
    {"Timeout Value", FamilySet{Korvatin1},
     "The timeout value defines the delay time between two responses of the reader. It has "
     "only effect in continuous read mode. To enable the timeout the single shot flag has "
     "to be set. See above protocol configuration register. One timeout slice is around "
     "100msec. Exact timing depends on the used protocol. Value 00h indicates no delay "
     "time. Value FFh indicates infinite delay.."},
    {"Start Block", FamilySet{Iso09},
     "The EEPROM register defines the start block address in page read mode. To enable "
     "this function the page read flag has to be set. The reader will send the content of "
     "this block instead of the serial number. This mode is only supported for ISO15693, "
     "ICode® and Tagit® tags. The reader does not check the integrity of the block "
     "address. If an error occurs or a not valid block is read nothing is returned."},
    {"Start Block", FamilySet{Korvatin1},
     "The EEPROM register defines the start block address in page read mode. To enable "
     "this function the page read flag has to be set. See above protocol configuration "
     "register. The reader will send the content of this block instead of the serial "
     "number. The reader does not check the integrity of the block address. If an error "
     "occurs or a not valid block is read nothing is returned."},
    {"Number of Blocks", FamilySet{Iso09},
     "The number of blocks describes how many following blocks are read. The start address "
     "is specified at EEPROM register 10h. The reader returns all blocks and sends in the "
     "end a <CR> + <LF>. In binary protocol mode each block is send separately. No "
     "terminator is sent in the end. Value 00h is reserved and should not be used."},
    {"Number of Blocks", FamilySet{Korvatin1},
     "The number of blocks describes how many following blocks are read. The start address "
     "is specified at EEPROM register 10h. The reader returns all blocks and sends in the "
     "end a <CR> + <LF>. Value 00h is reserved and should not be used."},
    {"Type B Framing", FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1},
     "This register defines the communication settings of ISO 14443 B cards. The user can "
     "adjust this register to set up the framing of type B cards individually. The "
     "register is applied when the operating mode is set to type b ('ob') or toggle mode "
     "('ot')."},
    {"Reset Off Time", FamilySet{Zwyn20, Korvatin1, Plenivox10, Zwyn21, Mifare1, Zwyn22, Zwyn2, Plenivox1},
     "The Reset Off Time register represents the field off time in ms. This register is "
     "used for the select, continuous read and multi tag commands."},
    {"Reset Recovery Time", FamilySet{Zwyn20, Korvatin1, Plenivox10, Zwyn21, Mifare1, Zwyn22, Zwyn2, Plenivox1},
     "The Reset Recovery Time register represents the recovery time in ms after the field "
     "is turned on. This register is used for the select, continuous read and multi tag "
     "commands."},
    {"AFI", FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1},
     "The AFI (Application Family Identifier) is only supported for ISO 14443 B tags. If "
     "the value is set different to 00h the AFI is implemented in the ReqB command of "
     "ISO14443B. Only transponders with identical AFI will answer to the reader any more."},
    {"Sel. Time ISO14443A", FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1},
     "The Selection Timeout represents the reader card communication timeout for the "
     "select, high speed select, continuous read, multilist, multiselect and Mifare® login "
     "command with ISO 14443A tags. For a better reaction time use low values. One time "
     "slice is around 300us."},
    {"Sel. Time ISO14443B", FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1},
     "The Selection Timeout represents the reader card communication timeout for the "
     "select, high speed select, continuous read, multilist and multiselect command with "
     "ISO 14443B tags. For a better reaction time use low values. One time slice is around "
     "300us."},
    {"Sel. Time SR176", FamilySet{Zwyn20, Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1},
     "The Selection Timeout represents the reader card communication timeout for the "
     "select, continuous read, multilist and multiselect command with SR176 tags. For a "
     "better reaction time use low values. One time slice is around 300us."},
    {"Sel. Time ISO15693", FamilySet{Plenivox10, Plenivox1},
     "The Selection Timeout represents the reader card communication timeout for the "
     "select, continuous read, multilist and multiselect command with ISO 15693 tags. For "
     "a better reaction time use low values. One time slice is around 300us."},
    {"EM4002 Settings", FamilySet{Korvatin1},
     "The EM4002 tag has its own Gain and Sampling Time set up. It can be adjusted to gain "
     "better reading results for each tag type. As default the values are set to operate "
     "best with the Plug and Play board. Wrong settings might cause unexpected behavior of "
     "the reader module."},
    {"EM4005 Settings", FamilySet{Korvatin1},
     "The EM4005 tag has its own Gain and Sampling Time set up. It can be adjusted to gain "
     "better reading results for each tag type. As default the values are set to operate "
     "best with the Plug and Play board. Wrong settings might cause unexpected behavior of "
     "the reader module."},
    {"EM4050 Settings", FamilySet{Korvatin1},
     "The EM4050 tag has its own Gain and Sampling Time set up. It can be adjusted to gain "
     "better reading results for each tag type. As default the values are set to operate "
     "best with the Plug and Play board. Wrong settings might cause unexpected behavior of "
     "the reader module."},
    {"HITAG1 Settings", FamilySet{Korvatin1},
     "The HITAG1 tag has its own Gain and Sampling Time set up. It can be adjusted to gain "
     "better reading results for each tag type. As default the values are set to operate "
     "best with the Plug and Play board. Wrong settings might cause unexpected behavior of "
     "the reader module."},
    {"HITAG2 Settings", FamilySet{Korvatin1},
     "The HITAG2 tag has its own Gain and Sampling Time set up. It can be adjusted to gain "
     "better reading results for each tag type. As default the values are set to operate "
     "best with the Plug and Play board. Wrong settings might cause unexpected behavior of "
     "the reader module."},
    {"Q5 Settings", FamilySet{Korvatin1},
     "The Q5 tag has its own Gain and Sampling Time set up. It can be adjusted to gain "
     "better reading results for each tag type. As default the values are set to operate "
     "best with the Plug and Play board. Wrong settings might cause unexpected behavior of "
     "the reader module."},
    {"Modulation", FamilySet{Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1},
     "The Modulation defines the conductance of the output driver for the time of "
     "modulation for ISO 14443 B and SR176 tags. This may be used to regulate the "
     "modulation index. Note that the conductance values are not linear! For further "
     "informations refer to Philips documentation."},
    {"Threshold", FamilySet{Plenivox10, Zwyn21, Mifare1, Zwyn22, Zwyn2, Plenivox1},
     "The higher nibble of the Threshold register defines the minimum signal strength at "
     "the decoder input that shall be accepted. The lower nibble of the Threshold register "
     "defines the collision level. For further informations refer to Philips "
     "documentation."},
    {"Start Page", FamilySet{Plenivox10, Zwyn22, Zwyn2, Plenivox1},
     "The Start Page defines the start page address in page read mode. The reader will "
     "send the content of this page instead of the serial number. This mode is only "
     "supported for ISO14443A, ISO15693, Icode 1 and SR176 tags. The reader does not check "
     "the integrity of the page address. If an error occurs or a not valid page is read "
     "nothing is returned."},
    {"Page Count", FamilySet{Plenivox10, Zwyn22, Zwyn2, Plenivox1},
     "The Page Count describes how many following pages are read in page read mode. The "
     "reader returns all pages and sends in the end a <CR> + <LF>. In binary protocol mode "
     "each page is send separately. No terminator is sent in the end."},
    {"Cmd Guard Time", FamilySet{Plenivox10, Zwyn22, Zwyn2, Plenivox1},
     "The Command Guard Time is used to ensure that commands are not sent to fast "
     "consecutively. Following commands are sent after the guard time is elapsed. One time "
     "slice is around 37,8us. The longest timeout value is 9,6ms (FFh)."},
};

}  // namespace

std::span<const DescriptionRow> RegisterDescriptions::All() { return kDescriptions; }

std::string_view RegisterDescriptions::Find(FirmwareFamily family, std::string_view label) {
  for (const DescriptionRow& row : kDescriptions) {
    if (row.label == label && row.families.Contains(family)) return row.text;
  }
  return {};
}

std::string RegisterDescriptions::WithDefault(std::string_view text, std::uint8_t defaultValue) {
  std::string shown(text);
  shown += " Default value is ";
  shown += HexByteText(defaultValue);
  shown += "h.";
  return shown;
}

}  // namespace tw
