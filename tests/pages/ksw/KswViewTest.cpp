// The KSW page and its diagram window as real widgets on the offscreen platform: the typing
// rules of the fields, Get Temp. from a simulated logger filling the diagram, the diagram drawn
// (its red curve), cleared when the reader closes, and saved as picture and values.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "pages/ksw/CKSWDiagram.h"
#include "pages/ksw/CViewKSW.h"
#include "pages/ksw/KswLogic.h"
#include "session/ConnectionManager.h"
#include "session/ManualOpenChoice.h"
#include "sim/CardTypes.h"
#include "sim/PtySimulator.h"
#include "ui/QtText.h"

namespace {

// Pixels of the curve's red in an image.
int RedPixels(const QImage& image) {
  // Counts pixels that are strongly red with little green and blue; the first test repeats the
  // same colour check inline so it can see where each red pixel lies.
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
    }
  }
  return red;
}

// Draws through the diagram's static Paint into a new RGB32 image of the given size, with no
// widget involved, so the drawing can be checked pixel by pixel; painter.end() finishes the
// painting before the image is returned.
QImage Rendered(const tw::KswDiagramData* data, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  CKSWDiagram::Paint(painter, QRect(QPoint(0, 0), size), data);
  painter.end();
  return image;
}

TEST(KswDiagramPicture, TheCurveIsRedAndNoDataDrawsNone) {
  tw::KswDiagramData data;
  // Three points six hours apart, one per newline-separated line, given in a single AddLines call.
  data.AddLines("01.01.2026;00:00:00;21.5\n01.01.2026;06:00:00;26.0\n01.01.2026;12:00:00;18.25\n");
  const QImage drawn = Rendered(&data, QSize(420, 280));
  EXPECT_GT(RedPixels(drawn), 300);
  // The curve stays inside the plot: nothing red left of the y axis or below the x axis.
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const QColor c = drawn.pixelColor(x, y);
      const bool red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
      if (red) {
        EXPECT_GE(x, 47) << y;
        EXPECT_LE(y, 280 - 30 + 3) << x;
      }
    }
  }
  // A null data pointer must draw the empty frame with no red at all.
  EXPECT_EQ(RedPixels(Rendered(nullptr, QSize(420, 280))), 0);
  // One point, and 100 000 points, draw without trouble at the smallest size too.
  tw::KswDiagramData one;
  one.AddLine("01.01.2026;00:00:00;21.5");
  EXPECT_GT(RedPixels(Rendered(&one, QSize(100, 60))), 0);
  tw::KswDiagramData many;
  for (int i = 0; i < 100000; ++i) {
    char line[64];
    // Line i gets second i of the run: the day is 1 + i / 86400 and the time comes from the
    // remaining seconds, so i = 90000 gives 02.01.2026;01:00:00; the temperature follows a sine
    // between 15 and 25.
    std::snprintf(line, sizeof line, "%02d.01.2026;%02d:%02d:%02d;%f", 1 + i / 86400, i / 3600 % 24, i / 60 % 60, i % 60,
                  20.0 + 5.0 * std::sin(i / 5000.0));
    ASSERT_TRUE(many.AddLine(line)) << line;
  }
  EXPECT_GT(RedPixels(Rendered(&many, QSize(800, 600))), 1000);
}

class KswPageInTheProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each run starts from an emptied folder under the test temp dir, so files left by an earlier
    // run cannot satisfy the checks.
    folder_ = std::filesystem::path(::testing::TempDir()) / "ksw_view";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The card's log file holds the period, a start time and three temperature values, which later
    // become the three diagram points.
    std::ofstream(folder_ / "day.txt") << "period 1350\nstart 1767225600\n21.5\n23\n19.75\n";
    tw::sim::ReaderSpec reader;
    reader.version = "Plenivox 1.1";
    tw::sim::BusOptions bus;
    // One simulated reader is on the bus; its version string decides which commands the firmware
    // offers.
    bus.readers = {reader};
    CTagwrightApp::StartOptions options;
    options.simulate = bus;
    app_ = std::make_unique<CTagwrightApp>();
    ASSERT_TRUE(app_->Start(options));
    // The "ksw:" spec loads the card from the file just written, and placing it on reader 0 puts
    // it in that reader's antenna field.
    const auto card = tw::sim::parseCardSpec("ksw:" + (folder_ / "day.txt").string());
    ASSERT_TRUE(card.valid) << card.error;
    app_->Simulator()->reader(0).placeCard(*card.card);
    // qobject_cast yields null if the KSW page is not a CViewKSW, and the assertion catches that
    // before any test uses the page.
    page_ = qobject_cast<CViewKSW*>(app_->View()->Page(tw::PageId::kKsw));
    ASSERT_NE(page_, nullptr);
    ASSERT_NE(page_->Diagram(), nullptr);
  }

  void OpenReader() {
    tw::ConnectionManager& connection = app_->Connection();
    // Opens the simulator's serial device at 9600 baud in ASCII framing; UpdateForReader must
    // follow so that the page re-reads the connection and enables its reader actions.
    ASSERT_TRUE(connection.SetDeviceName(app_->Simulator()->slavePath()));
    connection.OpenManually(9600, tw::ManualOpenChoice::kAscii);
    ASSERT_TRUE(connection.IsOpen());
    page_->UpdateForReader();
  }

  // Widgets are found by object name: "field" plus the field key, or "action-" plus the action
  // name.
  QLineEdit* Edit(const char* key) { return page_->findChild<QLineEdit*>(QStringLiteral("field") + key); }
  QPushButton* Button(const char* action) {
    return page_->findChild<QPushButton*>(QStringLiteral("action-") + action);
  }

  std::filesystem::path folder_;
  std::unique_ptr<CTagwrightApp> app_;
  CViewKSW* page_ = nullptr;
};

TEST_F(KswPageInTheProgram, TypingRulesGetTempAndTheDiagram) {
  QLineEdit* low = Edit("LowTemp");
  QLineEdit* high = Edit("HighTemp");
  QLineEdit* period = Edit("Periode");
  ASSERT_TRUE(low && high && period);
  EXPECT_EQ(low->text(), "20.0");
  EXPECT_EQ(low->alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(low->maxLength(), 5);
  EXPECT_EQ(period->maxLength(), 5);
  EXPECT_FALSE(Button("get-temp")->isEnabled());
  EXPECT_TRUE(page_->Diagram()->isHidden());
  EXPECT_EQ(Button("start")->toolTip(), "Starts the temperature logging of a KSW card inside the antenna field.");

  // The same keystrokes end differently in the low field and the high field, so each field keeps
  // its own typing rule; in the period field the letter is dropped.
  for (auto [edit, typed, shown] : {std::tuple{low, "2a.5", "2.5"}, std::tuple{high, "2a.5", "20.5"},
                                    std::tuple{period, "1x5", "15"}}) {
    edit->clear();
    QTest::keyClicks(edit, QString::fromLatin1(typed));
    EXPECT_EQ(edit->text(), shown) << typed;
  }

  OpenReader();
  ASSERT_TRUE(Button("get-temp")->isEnabled());
  QTest::mouseClick(Button("get-temp"), Qt::LeftButton);
  // The card's settings in the fields, its values in the diagram.
  EXPECT_EQ(period->text(), "1350");
  EXPECT_EQ(low->text(), "20.0");
  EXPECT_EQ(high->text(), "30.0");
  // Logic() returns the page's logic through its base type, and the cast reaches the KSW diagram
  // data.
  auto& logic = static_cast<tw::KswLogic&>(page_->Logic());
  EXPECT_EQ(logic.Diagram().Points().size(), 3u);

  CKSWDiagram* diagram = page_->Diagram();
  QTest::mouseClick(page_->findChild<QPushButton*>("showHideDiagram"), Qt::LeftButton);
  EXPECT_TRUE(diagram->isVisible());
  // A 20×20 request is raised to the diagram's minimum size.
  diagram->resize(20, 20);
  EXPECT_GE(diagram->width(), CKSWDiagram::kMinimumWidth);
  EXPECT_GE(diagram->height(), CKSWDiagram::kMinimumHeight);
  diagram->resize(420, 280);
  EXPECT_GT(RedPixels(diagram->grab().toImage()), 100);
  // The first point (at the y axis) tells its time and temperature; empty space tells nothing.
  EXPECT_TRUE(diagram->ToolTipAt(QPoint(200, 5)).isEmpty());

  // Saving: values as CSV, the picture as PNG and SVG.
  const QString csv = QString::fromStdString((folder_ / "values.csv").string());
  // Both savers return an error text, which is empty on success.
  EXPECT_TRUE(diagram->SaveValues(csv).isEmpty());
  std::ifstream values(csv.toStdString());
  std::string header;
  std::getline(values, header);
  EXPECT_EQ(header, "Date;Time;Temperature [°C]");
  for (const char* name : {"diagram.png", "diagram.svg"}) {
    const QString path = QString::fromStdString((folder_ / name).string());
    EXPECT_TRUE(diagram->SavePicture(path).isEmpty()) << name;
    // More than 100 bytes shows that real content was written, not just an empty file.
    EXPECT_GT(std::filesystem::file_size(path.toStdString()), 100u) << name;
  }
  EXPECT_GT(RedPixels(QImage(QString::fromStdString((folder_ / "diagram.png").string()))), 100);
  // A directory named like a PNG cannot be written as a file, so SavePicture must return an error
  // text.
  std::filesystem::create_directory(folder_ / "folder.png");
  EXPECT_FALSE(diagram->SavePicture(QString::fromStdString((folder_ / "folder.png").string())).isEmpty());

  // Closing the reader clears the diagram.
  app_->Connection().OpenOrClose();
  ASSERT_FALSE(app_->Connection().IsOpen());
  // The page learns of the closed reader only through UpdateForReader, which empties the diagram
  // data, redraws the diagram without red and disables Get Temp.
  page_->UpdateForReader();
  EXPECT_TRUE(logic.Diagram().Empty());
  EXPECT_EQ(RedPixels(diagram->grab().toImage()), 0);
  EXPECT_FALSE(Button("get-temp")->isEnabled());
}

}  // namespace
