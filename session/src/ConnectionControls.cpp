/*
 * Works out the image and state of each connection control from whether a reader is open, whether
 * it was opened fast, and the device type.
 */
#include "session/ConnectionControls.h"

#include "session/DeviceType.h"

namespace tw {

ConnectionControls ConnectionControlsFor(bool readerOpen, bool fastOpen, std::int32_t deviceType) {
  ConnectionControls c;
  c.openClose = {kImageClosed, false, true};
  c.openCloseFast = {kImageFastClosed, false, true};
  // Only the button that opened the reader shows its opened image; the other open button is
  // disabled while the reader stays open.
  if (readerOpen && fastOpen) {
    c.openCloseFast = {kImageFastOpened, true, true};
    c.openClose.enabled = false;
  } else if (readerOpen) {
    c.openClose = {kImageOpened, true, true};
    c.openCloseFast.enabled = false;
  }
  const bool serial = deviceType == kDeviceSerial;
  c.deviceList = !readerOpen;
  c.scanPorts = !readerOpen;
  c.openManually = serial && !readerOpen;
  c.setTimeout = serial;
  c.resetCommunication = readerOpen;
  return c;
}

}  // namespace tw
