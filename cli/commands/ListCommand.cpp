/*
 * Implements the list command: serial ports and PC/SC readers, as text or as a JSON document. The
 * argument parser stores one bool, whether --verbose was given, and RunList reads it to choose
 * between bare names and per-port details. Verbose details come from DescribeSerialPorts and bare
 * names from ListSerialPorts, while PC/SC reader names are added in both modes.
 */
#include "cli/commands/ListCommand.h"

#include <ostream>

#include "cli/commands/CliCommand.h"
#include "readerlib/Pcsc.h"
#include "readerlib/PortDiagnosis.h"
#include "readerlib/PortList.h"

namespace tw::cli {

namespace {

// One port with what the system knows about it, and whether this user can open it now.
void PrintPortDetails(const SerialPortDetails& port, std::ostream& out) {
  out << port.path << '\n';
  if (!port.driver.empty()) out << "  driver: " << port.driver << '\n';
  // The USB line appears only when a vendor ID is known; manufacturer and product are appended
  // only if known.
  if (!port.usbVendorId.empty()) {
    out << "  USB: " << port.usbVendorId << ':' << port.usbProductId;
    for (const auto* name : {&port.manufacturer, &port.product}) {
      if (!name->empty()) out << ' ' << *name;
    }
    out << '\n';
  }
  if (!port.serialNumber.empty()) out << "  serial number: " << port.serialNumber << '\n';
  // When the port cannot be opened, the reason in problem is shown in parentheses.
  out << "  can open: " << (port.canOpen ? "yes" : "no (" + port.problem + ")") << '\n';
}

// Empty texts are what the system does not know: null in the document.
Json Known(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json PortDetailsJson(const SerialPortDetails& port) {
  // Every key is present in each entry, with unknown values null through Known, so consumers
  // always find the same fields.
  Json entry;
  entry["path"] = port.path;
  entry["driver"] = Known(port.driver);
  entry["usb_vendor_id"] = Known(port.usbVendorId);
  entry["usb_product_id"] = Known(port.usbProductId);
  entry["manufacturer"] = Known(port.manufacturer);
  entry["product"] = Known(port.product);
  entry["serial_number"] = Known(port.serialNumber);
  entry["can_open"] = port.canOpen;
  entry["problem"] = Known(port.problem);
  return entry;
}

int RunList(bool verbose, CommandContext& context) {
  if (context.json != nullptr) {
    Json ports = Json::array();
    if (verbose) {
      for (const auto& port : DescribeSerialPorts()) ports.push_back(PortDetailsJson(port));
    } else {
      // Plain mode keeps only the port names, as strings.
      for (const auto& port : ListSerialPorts()) ports.push_back(port);
    }
    context.json->Document()["ports"] = std::move(ports);
    context.json->Document()["pcsc_readers"] = ListPcscDeviceNames();
    return kExitOk;
  }
  if (verbose) {
    for (const auto& port : DescribeSerialPorts()) PrintPortDetails(port, context.out);
    // In verbose text, a PC/SC reader gets a second line naming its kind, since it has no port
    // details.
    for (const auto& reader : ListPcscDeviceNames()) context.out << reader << "\n  PC/SC reader\n";
    return kExitOk;
  }
  for (const auto& port : ListSerialPorts()) context.out << port << '\n';
  for (const auto& reader : ListPcscDeviceNames()) context.out << reader << '\n';
  return kExitOk;
}

}  // namespace

std::vector<std::string> ListPcscDeviceNames() { return ListPcscReaders(); }

const CliCommand& ListCommand() {
  static const CliCommand kRow{
      "list", ReaderUse::None,
      [](const std::vector<std::string>& arguments, std::any& parsed) -> std::string {
        // Only no arguments or the single "--verbose" is accepted, and parsed becomes true just
        // for "--verbose".
        if (arguments.empty() || (arguments.size() == 1 && arguments[0] == "--verbose")) {
          parsed = !arguments.empty();
          return "";
        }
        return "list takes no arguments other than --verbose";
      },
      [](const std::any& parsed, CommandContext& context) { return RunList(std::any_cast<bool>(parsed), context); },
      R"usage(  list                   every serial port and PC/SC reader that could be opened now
  list --verbose         every serial port with its driver, USB IDs and serial number where
                         known, and whether it can be opened now (or why not)
)usage",
      true};
  return kRow;
}

}  // namespace tw::cli
