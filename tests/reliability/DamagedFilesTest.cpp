// Damaged files and odd input, met by the whole program as a school meets
// them: a clip or picture in the data folder that is cut short, mislabelled or
// corrupt, and names on the finish screen no one planned for. Each has one
// clear outcome and nothing else is lost: the start fails with the error box
// and exit code 1, or the run goes on with the error shown.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <vector>

#include "support/AppFixture.h"
#include "support/RunDriver.h"

#include "platform/Printers.h"

namespace {

using Bytes = QByteArray;

void Put32(Bytes& b, qsizetype at, quint32 v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(Bytes& b, qsizetype at, quint16 v) { std::memcpy(b.data() + at, &v, 2); }
quint32 Get32(const Bytes& b, qsizetype at) {
  quint32 v;
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}

// A copy of the data folder, made the current directory for as long as it
// lives; its files can be replaced.
class DataFolderCopy {
 public:
  DataFolderCopy() : original_(QDir::currentPath()) {
    QDir source(original_);
    for (const QString& name : source.entryList(QDir::Files))
      QFile::copy(source.filePath(name), QDir(copy_.path()).filePath(name));
    QDir::setCurrent(copy_.path());
  }
  ~DataFolderCopy() { QDir::setCurrent(original_); }
  DataFolderCopy(const DataFolderCopy&) = delete;
  DataFolderCopy& operator=(const DataFolderCopy&) = delete;

  static Bytes Original(const QString& name) {
    QFile f(QDir(QStringLiteral(EINSTUFUNG_DATA_DIR)).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : Bytes();
  }
  void Replace(const QString& name, const Bytes& bytes) {
    QFile f(QDir(copy_.path()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  QString Path(const QString& name) const { return QDir(copy_.path()).filePath(name); }

 private:
  QString original_;
  QTemporaryDir copy_;
};

// ---------------------------------------------------------------- clips

const char* const kClips[] = {"Rad2.avi", "baby4.avi", "zwischen1n6.avi", "babyflug.avi", "fisch.avi",
                              "uhr2.avi", "Flugb.avi", "neue.avi",        "kugel.avi",    "vogel.avi"};

// Offsets into a clip's headers, found by their chunk ids.
qsizetype AvihData(const Bytes& b) { return b.indexOf("avih") + 8; }
qsizetype StrfData(const Bytes& b) { return b.indexOf("strf") + 8; }  // BITMAPINFOHEADER

struct ClipDamage {
  const char* name;
  std::function<void(Bytes&)> apply;
  bool refused;  // else the clip still plays and the run is complete
};

const std::vector<ClipDamage>& ClipDamages() {
  static const std::vector<ClipDamage> damages = {
      {"cut after the RIFF header", [](Bytes& b) { b.truncate(12); }, true},
      {"cut in the headers", [](Bytes& b) { b.truncate(200); }, true},
      {"cut in the frames", [](Bytes& b) { b.truncate(b.size() / 2); }, true},
      {"cut in the index", [](Bytes& b) { b.chop(4); }, true},
      {"empty", [](Bytes& b) { b.clear(); }, true},
      // The frames are counted from the file's chunks; the header's count is
      // only a hint.
      {"frame count 0 in the header", [](Bytes& b) { Put32(b, AvihData(b) + 16, 0); }, false},
      {"no frames at all",
       [](Bytes& b) {
         for (const char* id : {"00dc", "00db", "00pc"}) b.replace(id, "JUNK");
       },
       true},
      {"frame width 0", [](Bytes& b) { Put32(b, StrfData(b) + 4, 0); }, true},
      {"frame width 100000", [](Bytes& b) { Put32(b, StrfData(b) + 4, 100000); }, true},
      {"frame height 0", [](Bytes& b) { Put32(b, StrfData(b) + 8, 0); }, true},
      {"frame height 100000", [](Bytes& b) { Put32(b, StrfData(b) + 8, 100000); }, true},
      {"codec MJPG",
       [](Bytes& b) {
         Put16(b, StrfData(b) + 14, 24);
         std::memcpy(b.data() + StrfData(b) + 16, "MJPG", 4);
       },
       true},
  };
  return damages;
}

class DamagedClip : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedClip, TheStartFailsWithTheErrorBoxAndExitCode1OrTheRunIsComplete) {
  const QString clip = QString::fromLatin1(GetParam());
  const Bytes original = DataFolderCopy::Original(clip);
  ASSERT_GT(original.size(), 1000) << "the build writes " << GetParam() << " into the data folder";
  for (const ClipDamage& damage : ClipDamages()) {
    SCOPED_TRACE(damage.name);
    DataFolderCopy folder;
    Bytes bytes = original;
    damage.apply(bytes);
    ASSERT_NE(bytes, original);
    folder.Replace(clip, bytes);
    MessageBoxWatcher boxes;
    if (damage.refused) {
      EXPECT_EQ(ProgramMain(), 1);
      ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join(" | ").toStdString();
      EXPECT_TRUE(boxes.Texts()[0].startsWith(QString::fromUtf8("AVI kann nicht geöffnet werden")))
          << boxes.Texts()[0].toStdString();
      EXPECT_TRUE(boxes.Texts()[0].contains(clip)) << boxes.Texts()[0].toStdString();
      EXPECT_EQ(Application, nullptr) << "the application is gone";
    } else {
      auto app = run::StartApplication();
      EXPECT_EQ(run::CompleteRun(), run::kFullScore);
      run::EndOnFinishScreen();
      run::StopApplication(app);
      EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(" | ").toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryClip, DamagedClip, ::testing::ValuesIn(kClips), [](const auto& info) {
  std::string n = info.param;
  for (char& c : n)
    if (c == '.') c = '_';
  return n;
});

// ---------------------------------------------------------------- pictures

// Form6's pictures and how many of its questions load each.
struct ShownPicture {
  const char* name;
  int loads;
};

void PrintTo(const ShownPicture& c, std::ostream* os) { *os << c.name; }
const ShownPicture kPictures[] = {{"dancers2.wmf", 1}, {"schule.emf", 1}, {"himmelblau.bmp", 2}, {"flowers.emf", 1},
                                  {"phone.emf", 1},    {"man.emf", 1},    {"cakes.emf", 1}};

struct PictureDamage {
  const char* name;
  std::function<void(Bytes&, const QString& suffix)> apply;
};

// The offset of a picture's first record (for a bitmap: of its pixel data
// offset field).
void RecordPastTheEnd(Bytes& b, const QString& suffix) {
  if (suffix == "wmf") Put32(b, 22 + 18, 0x00100000);          // placeable header, header, first record's size in words
  if (suffix == "emf") Put32(b, Get32(b, 4) + 4, 0x7FFFFFF0);  // the record after the header
  if (suffix == "bmp") Put32(b, 10, 0x7FFFFFF0);               // pixel data far past the end
}

const std::vector<PictureDamage>& PictureDamages() {
  static const std::vector<PictureDamage> damages = {
      {"cut after 10 bytes", [](Bytes& b, const QString&) { b.truncate(10); }},
      {"cut in half", [](Bytes& b, const QString&) { b.truncate(b.size() / 2); }},
      {"cut before the last 4 bytes", [](Bytes& b, const QString&) { b.chop(4); }},
      {"empty", [](Bytes& b, const QString&) { b.clear(); }},
      // A picture of another kind under this name: the extension is wrong.
      {"another format under this name",
       [](Bytes& b, const QString& suffix) {
         b = DataFolderCopy::Original(suffix == "wmf" ? "schule.emf" : "dancers2.wmf");
       }},
      {"record size past the end", RecordPastTheEnd},
  };
  return damages;
}

class DamagedPicture : public AppFixture, public ::testing::WithParamInterface<ShownPicture> {
 protected:
  void SetUp() override {}  // each damage builds its own application in its own folder
};

TEST_P(DamagedPicture, EachLoadShowsTheErrorBoxAndTheRunGoesOnToTheEnd) {
  const QString picture = QString::fromLatin1(GetParam().name);
  const QString suffix = picture.section('.', -1);
  const Bytes original = DataFolderCopy::Original(picture);
  ASSERT_GT(original.size(), 100);
  for (const PictureDamage& damage : PictureDamages()) {
    SCOPED_TRACE(damage.name);
    DataFolderCopy folder;
    Bytes bytes = original;
    damage.apply(bytes, suffix);
    ASSERT_NE(bytes, original);
    folder.Replace(picture, bytes);
    MessageBoxWatcher boxes;
    Start();
    // The answer that leads to a question whose picture cannot be loaded
    // earns nothing; every other answer scores.
    EXPECT_EQ(run::CompleteRun(), run::kFullScore - GetParam().loads);
    EXPECT_EQ(Top(), Form25);
    ASSERT_EQ(boxes.Texts().size(), GetParam().loads) << boxes.Texts().join(" | ").toStdString();
    for (const QString& text : boxes.Texts()) EXPECT_TRUE(text.contains(picture)) << text.toStdString();
    run::EndOnFinishScreen();
    run::StopApplication(app_);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPictureOfForm6, DamagedPicture, ::testing::ValuesIn(kPictures), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == '.') c = '_';
  return n;
});

// ---------------------------------------------------------------- names

// The finish screen after a complete run, printing to a PDF file.
class OddNames : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(pdfDir_.isValid());
    pdf_ = pdfDir_.filePath("sheet.pdf");
    Printer()->SetPdfOutput(pdf_, 300);
    ASSERT_EQ(run::CompleteRun(), run::kFullScore);
  }
  void TearDown() override {
    Printer()->SetPdfOutput(QString());
    AppFixture::TearDown();
  }

  // "beenden und drucken": the sheet is printed and the program ends.
  void PrintAndEnd() {
    ClickOn(Form25->Button1);
    EXPECT_TRUE(app_->Terminated());
    QFile page(pdf_);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << "the sheet was printed";
    EXPECT_TRUE(page.read(5).startsWith("%PDF-"));
    EXPECT_GT(page.size(), 1000);
  }

  QTemporaryDir pdfDir_;
  QString pdf_;
};

TEST_F(OddNames, ANameOfTenThousandCharactersIsKeptWholeAndPrinted) {
  QString name;
  for (int i = 0; name.size() < 10000; ++i) name += QStringLiteral("Ännchen%1 ").arg(i % 10);
  name.truncate(10000);
  // The first letters typed key by key, the rest pasted in one go.
  Form25->Edit1->SetFocus();
  QTest::keyClicks(Form25->Edit1->Widget(), name.left(50));
  static_cast<QLineEdit*>(Form25->Edit1->Widget())->insert(name.mid(50));
  ASSERT_EQ(Form25->Edit1->Text(), name);
  PrintAndEnd();
  EXPECT_EQ(StudentName, name);
}

TEST_F(OddNames, ANameWithControlCharactersIsKeptAsTypedAndPrinted) {
  const QString name = QString::fromUtf8("Jörg\x01\x07\x1b Ünal\x7f") + QChar(0x200B) + QChar(0xFEFF) +
                       QString::fromUtf8(" \xF0\x9F\x98\x80 ß");
  Form25->Edit1->SetFocus();
  static_cast<QLineEdit*>(Form25->Edit1->Widget())->insert(name);
  const QString held = Form25->Edit1->Text();
  EXPECT_EQ(held, name);
  PrintAndEnd();
  EXPECT_EQ(StudentName, held);
}

}  // namespace
