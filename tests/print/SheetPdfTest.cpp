// The result sheet as it comes out of the printer layer: printed to a PDF
// file through the same layer and the same click as on a printer, and read
// back with poppler's pdftotext, which gives every word with its box in
// points from the page's top-left corner.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include <cmath>

#include "support/AppFixture.h"

#include "platform/Printers.h"
#include "results/Unit25.h"

namespace {

struct Word {
  QString text;
  double xMin, yMin, xMax, yMax;
};

struct PdfText {
  double pageWidth = 0;
  double pageHeight = 0;
  std::vector<Word> words;
  int pages = 0;
};

PdfText ReadWords(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-bbox", pdf, "-"});
  PdfText result;
  if (!p.waitForFinished(30000) || p.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext failed: " << p.readAllStandardError().toStdString();
    return result;
  }
  QString html = QString::fromUtf8(p.readAllStandardOutput());
  QRegularExpression page(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
  for (auto m = page.globalMatch(html); m.hasNext();) {
    auto match = m.next();
    result.pageWidth = match.captured(1).toDouble();
    result.pageHeight = match.captured(2).toDouble();
    ++result.pages;
  }
  QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>)re");
  for (auto m = word.globalMatch(html); m.hasNext();) {
    auto match = m.next();
    result.words.push_back({QTextDocumentFragment::fromHtml(match.captured(5)).toPlainText(),
                            match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble(),
                            match.captured(4).toDouble()});
  }
  return result;
}

// Liberation Sans, the installed Arial: ascent plus descent of a line, and
// the advance of a digit, in ems.
constexpr double kLineEms = 0.905 + 0.212;
constexpr double kDigitEms = 0.556;
constexpr double kMarginMm = 5;
constexpr double kTolerance = 0.35;  // points

// An item of the sheet: where it lies on a 300-dpi page, its size in points
// and the words it prints.
struct Item {
  int x, y, size;
  QString text;
};

double ToPoints(int dots300) { return kMarginMm / 25.4 * 72 + dots300 * 72.0 / 300; }

class SheetPdf : public AppFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AppFixture::SetUp();
    Form25->Show();
  }
  void TearDown() override {
    AppFixture::TearDown();
    Printer()->SetPdfOutput(QString());
  }

  // The finish screen's click, with the run state of a student who reached 42
  // points in 12 minutes and 5 seconds.
  PdfText PrintSheet(const QString& name, int dpi) {
    QString pdf = dir_.filePath(QString("sheet-%1.pdf").arg(dpi));
    Printer()->SetPdfOutput(pdf, dpi, QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm));
    Score = 42;
    ElapsedMinutes = 12;
    ElapsedSeconds = 5;
    Form25->Edit1->SetText(name);
    Form25->Button1->Click();
    EXPECT_TRUE(app_->Terminated());
    return ReadWords(pdf);
  }

  // The words that start at the item's corner and follow on its line.
  static void ExpectItem(const PdfText& page, const Item& item) {
    double x = ToPoints(item.x), y = ToPoints(item.y);
    QStringList words = item.text.split(' ');
    auto first = std::find_if(page.words.begin(), page.words.end(), [&](const Word& w) {
      return std::abs(w.xMin - x) < kTolerance && std::abs(w.yMin - y) < kTolerance;
    });
    ASSERT_NE(first, page.words.end()) << "no word at " << x << "," << y << " for " << item.text.toStdString();
    for (qsizetype i = 0; i < words.size(); ++i, ++first) {
      ASSERT_NE(first, page.words.end());
      EXPECT_EQ(first->text.toStdString(), words[i].toStdString());
      EXPECT_NEAR(first->yMin, y, kTolerance) << first->text.toStdString();
      EXPECT_NEAR(first->yMax - first->yMin, item.size * kLineEms, 0.02 * item.size)
          << first->text.toStdString() << " is not " << item.size << " pt";
    }
  }

  QTemporaryDir dir_;
};

class SheetAtResolution : public SheetPdf, public ::testing::WithParamInterface<int> {};

TEST_P(SheetAtResolution, TheTenItemsLieWhereTheLayoutPutsThemInTheirSizes) {
  PdfText page = PrintSheet("Lena Müller", GetParam());
  EXPECT_EQ(page.pages, 1);
  ASSERT_FALSE(page.words.empty());
  QString date = Form25->Label2->Caption();
  ASSERT_FALSE(date.isEmpty());
  ExpectItem(page, {400, 900, 16, "Lena Müller"});
  ExpectItem(page, {400, 1100, 14, "hat beim Einstufungsprogramm"});
  ExpectItem(page, {400, 1400, 20, "ENGLISCH"});
  ExpectItem(page, {400, 1700, 14, "folgende Punktzahl erreicht:"});
  ExpectItem(page, {400, 2000, 18, "42"});
  ExpectItem(page, {400, 2500, 14, date});
  ExpectItem(page, {400, 2800, 14, "benötigte Zeit:"});
  // Minutes, colon and seconds are laid out to touch, and read as one word:
  // it starts at the minutes' corner and ends one digit after the seconds'.
  ExpectItem(page, {800, 2800, 14, "12:5"});
  auto time = std::find_if(page.words.begin(), page.words.end(), [](const Word& w) { return w.text == "12:5"; });
  ASSERT_NE(time, page.words.end());
  EXPECT_NEAR(time->xMax, ToPoints(880) + 14 * kDigitEms, kTolerance);
  // Nothing else is on the page: the items' words, top to bottom.
  EXPECT_EQ(page.words.size(), 2u + 3 + 1 + 3 + 1 + date.split(' ').size() + 3);
  for (size_t i = 1; i < page.words.size(); ++i) EXPECT_GE(page.words[i].yMin, page.words[i - 1].yMin - kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Printers, SheetAtResolution, ::testing::Values(300, 600, 1200),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

TEST_F(SheetPdf, AnEmptyNamePrintsNothingOnTheFirstLine) {
  PdfText page = PrintSheet("", 1200);
  ASSERT_FALSE(page.words.empty());
  for (const Word& w : page.words) EXPECT_GT(w.yMin, ToPoints(1000)) << w.text.toStdString();
  ExpectItem(page, {400, 1100, 14, "hat beim Einstufungsprogramm"});
  ExpectItem(page, {400, 2800, 14, "benötigte Zeit:"});
}

TEST_F(SheetPdf, AVeryLongNameRunsOffThePageInOneLineAndTheRestStays) {
  QString name = QString("Friederike-Charlotte von Hohenzollern-Sigmaringen ").repeated(8).trimmed();
  PdfText page = PrintSheet(name, 1200);
  EXPECT_EQ(page.pages, 1);
  QStringList firstLine;
  double lastRight = 0;
  for (const Word& w : page.words) {
    if (std::abs(w.yMin - ToPoints(900)) < kTolerance) {
      firstLine << w.text;
      lastRight = std::max(lastRight, w.xMax);
    } else {
      EXPECT_FALSE(w.text.contains("Hohenzollern") || w.text.contains("Friederike"))
          << "wrapped: " << w.text.toStdString();
    }
  }
  ASSERT_GE(firstLine.size(), 4);
  EXPECT_TRUE(name.startsWith(firstLine.join(' '))) << firstLine.join(' ').toStdString();
  EXPECT_LT(firstLine.join(' ').size(), name.size());  // the rest lies beyond the page's edge
  EXPECT_GT(lastRight, page.pageWidth - 60);
  ExpectItem(page, {400, 1100, 14, "hat beim Einstufungsprogramm"});
  ExpectItem(page, {400, 2000, 18, "42"});
  ExpectItem(page, {800, 2800, 14, "12:5"});
}

}  // namespace
