// Clips in windows of their own, on a real X server (a private Xvfb that the
// test starts and stops): what the student sees of a box is exactly a frame of
// its clip, the controls over a box and an open message box stay on top of
// it, and a screen that is left takes its clips' windows with it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include <xcb/xcb.h>

#include "core/Unit1.h"
#include "media/clip/AviClip.h"
#include "platform/ClipSurface.h"
#include "platform/Stage.h"
#include "screens/Unit7.h"
#include "support/AppFixture.h"
#include "support/PrivateServers.h"

namespace {

xcb_connection_t* Connection() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

// The X server's pixels of a rectangle of the screen, as the student sees it.
QImage OnScreen(const QRect& r) {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(r.x()), std::int16_t(r.y()),
                                        std::uint16_t(r.width()), std::uint16_t(r.height()), ~0u),
                          nullptr),
      &std::free);
  if (!reply) return {};
  QImage image(xcb_get_image_data(reply.get()), r.width(), r.height(), r.width() * 4, QImage::Format_RGB32);
  return image.copy();
}

QImage Rgb32(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// The frame's pixels outside `holes`, as a hash; the holes are blanked.
QByteArray Hash(QImage image, const QRegion& holes) {
  image = Rgb32(image);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = holes.contains(QPoint(x, y)) ? 0 : (row[x] | 0xFF000000u);
  }
  return QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Md5);
}

QRect OnScreenRect(TControl* control) {
  QWidget* w = control->Widget();
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

ClipSurface* SurfaceOf(TAnimate* box) { return box->Widget()->findChild<ClipSurface*>(); }

class ClipWindowTest : public AppFixture {
 protected:
  // Which frame of its clip `box` shows on screen, outside `holes` (in the
  // box's coordinates): its index, or -1 if the pixels are no frame at all.
  static int FrameOnScreen(TAnimate* box, const QRegion& holes = {}) {
    const QByteArray seen = Hash(OnScreen(OnScreenRect(box)), holes);
    std::unique_ptr<media::AviClip> clip = media::AviClip::open(box->FileName().toStdString());
    clip->setMatte(ToQColor(box->Form()->Color()).rgb());
    for (int i = 0; i < clip->frameCount(); ++i)
      if (Hash(clip->frame(i), holes) == seen) return i;
    return -1;
  }
  // The screen's pixels in `r` (stage coordinates) are the ones Qt paints
  // there.
  static void ExpectPaintedByQt(const QRect& r, const char* what) {
    const QImage painted = Rgb32(Application->Stage()->grab(r).toImage());
    EXPECT_EQ(Hash(OnScreen(r), {}), Hash(painted, {})) << what;
  }
};

TEST_F(ClipWindowTest, TheTitlesClipsShowExactFramesAndPlayOn) {
  ASSERT_TRUE(ClipSurface::Available()) << "Xvfb offers MIT-SHM and a 24-bit true-colour visual";
  Pump(400);
  for (TAnimate* box : {Form1->Animate1, Form1->Animate2}) {
    ASSERT_NE(SurfaceOf(box), nullptr) << box->FileName().toStdString() << ": nothing lies over it";
    EXPECT_TRUE(SurfaceOf(box)->isVisible());
    std::set<int> seen;
    for (int i = 0; i < 4; ++i) {
      const int frame = FrameOnScreen(box);
      EXPECT_GE(frame, 0) << box->FileName().toStdString() << ": the screen shows no frame of the clip";
      seen.insert(frame);
      Pump(250);
    }
    EXPECT_GT(seen.size(), 1u) << box->FileName().toStdString() << " plays on";
    EXPECT_GT(box->PaintedFrames(), 0);
  }
}

// Once round, the frames come from the X server's own copies: the screen
// still shows exact frames, and a change of the screen's colour (which the
// kept frames are composed with) is shown at once.
TEST_F(ClipWindowTest, FramesKeptOnTheServerShowTheClipAsDecoded) {
  TAnimate* box = Form1->Animate2;
  const int loop = box->StopFrame() - box->StartFrame() + 1;
  Pump(int(box->Clip()->frameDuration().count() / 1000) * (loop + 6));
  ASSERT_NE(SurfaceOf(box), nullptr);
  EXPECT_GT(SurfaceOf(box)->KeptFrames(), std::size_t(loop / 2)) << "the first round kept its frames";
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(FrameOnScreen(box), 0) << "round two";
    Pump(230);
  }
  Form1->SetColor(0xC0FFC0);
  Pump(300);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(FrameOnScreen(box), 0) << "in the new colour";
    Pump(230);
  }
}

TEST_F(ClipWindowTest, AButtonOverAClipStaysOnTopAndTheRestShowsFrames) {
  Form7->Show();
  Pump(400);
  TAnimate* box = Form7->Animate1;
  const QRect boxRect = OnScreenRect(box);
  const QRect buttonRect = OnScreenRect(Form7->Button1);
  ASSERT_TRUE(boxRect.intersects(buttonRect)) << "the screen's button lies over its clip";
  ASSERT_NE(SurfaceOf(box), nullptr);
  const QRegion holes(buttonRect.intersected(boxRect).translated(-boxRect.topLeft()));
  // Into the second round, where frames come from the server's copies too.
  for (int i = 0; i < 8; ++i) {
    EXPECT_GE(FrameOnScreen(box, holes), 0) << "around the button";
    ExpectPaintedByQt(buttonRect, "the button");
    Pump(1000);
  }
}

TEST_F(ClipWindowTest, AScreenLeftTakesItsClipsWindowsAlong) {
  Pump(300);
  const QRect title = OnScreenRect(Form1->Animate2);
  Form7->Show();
  Pump(300);
  EXPECT_FALSE(SurfaceOf(Form1->Animate2)->isVisible());
  // Where the title's clip played, the screen shows what Qt paints of the
  // next screen, outside that screen's own clip.
  const QRect clip7 = OnScreenRect(Form7->Animate1);
  for (const QRect& part : QRegion(title).subtracted(clip7)) ExpectPaintedByQt(part, "the next screen");
}

TEST_F(ClipWindowTest, AMessageBoxStaysOnTopOfClipsAndTheyComeBackAfterIt) {
  Pump(300);
  MessageBoxWatcher watcher;
  bool looked = false;
  watcher.OnBox([&](MessageBoxWidget* box) {
    Pump(300);
    looked = true;
    const QRect panel(box->Panel()->mapToGlobal(QPoint(0, 0)), box->Panel()->size());
    ASSERT_TRUE(panel.intersects(OnScreenRect(Form1->Animate1))) << "the box lies over a clip";
    EXPECT_TRUE(Stage::Instance()->Covered());
    EXPECT_FALSE(SurfaceOf(Form1->Animate1)->isVisible());
    const QImage painted = Rgb32(box->Panel()->grab().toImage());
    EXPECT_EQ(Hash(OnScreen(panel), {}), Hash(painted, {})) << "the whole box is on screen";
  });
  ShowMessage("Ein Hinweis über dem Bild, der lang genug ist, um den Film zu überdecken");
  EXPECT_TRUE(looked);
  Pump(400);
  EXPECT_FALSE(Stage::Instance()->Covered());
  EXPECT_TRUE(SurfaceOf(Form1->Animate1)->isVisible());
  EXPECT_GE(FrameOnScreen(Form1->Animate1), 0);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  support::PrivateX x;
  if (x.Display().empty()) {
    std::printf("skipped: no X server could be started (Xvfb, scripts/install-deps)\n");
    return 77;
  }
  qputenv("DISPLAY", QByteArray::fromStdString(x.Display()));
  qputenv("QT_QPA_PLATFORM", "xcb");
  // No assistive technology listens: Qt is not to start a session bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/einstufung-no-bus");
  int rc;
  {
    QApplication app(argc, argv);
    QDir::setCurrent(QStringLiteral(EINSTUFUNG_DATA_DIR));
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
