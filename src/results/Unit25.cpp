#include "results/Unit25.h"

#include "core/Unit1.h"
#include "platform/Printers.h"

TForm25* Form25 = nullptr;

QString StudentName;
QString DateLine;

TForm25::TForm25(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form25");
  SetClientSize(688, 453);
  SetColor(clBtnFace);

  Label1 = new TLabel(this);
  Label1->SetBounds(128, 176, 737, 29);
  Label1->SetCaption("Schreibe hier bitte deinen Namen, wenn du einen Ausdruck möchtest");
  Label1->Font()->SetName("MS Sans Serif");
  Label1->Font()->SetHeight(24);
  Label1->Font()->SetColor(clWindowText);

  Edit1 = new TEdit(this);
  Edit1->SetBounds(328, 216, 361, 45);
  Edit1->SetColor(clWindow);
  Edit1->Font()->SetName("MS Sans Serif");
  Edit1->Font()->SetHeight(32);
  Edit1->Font()->SetColor(clRed);

  Button3 = new TButton(this);
  Button3->SetBounds(552, 360, 137, 57);
  Button3->SetCaption("beenden ohne zu drucken");
  Button3->OnClick = Handler(&TForm25::Button3Click);

  // The date is not seen on the screen: Label7, made after it, is drawn over
  // it. Its text goes onto the result sheet.
  Label2 = new TLabel(this);
  Label2->SetBounds(296, 424, 0, 13);

  // Keeps its design size, so that it covers the date label whole.
  Label7 = new TLabel(this);
  Label7->SetAutoSize(false);
  Label7->SetBounds(96, 408, 439, 29);
  Label7->SetCaption("Wähle bitte das für dich Passende aus");
  Label7->SetColor(clRed);
  Label7->Font()->SetName("Arial");
  Label7->Font()->SetHeight(24);
  Label7->Font()->SetStyle(fsBold);
  Label7->Font()->SetColor(clYellow);

  Button1 = new TButton(this);
  Button1->SetBounds(552, 440, 137, 57);
  Button1->SetCaption("beenden und drucken");
  Button1->OnClick = Handler(&TForm25::Button1Click);

  // The time taken, on one line: "benötigte Zeit:", minutes, ":", seconds.
  Label6 = new TLabel(this);
  Label6->SetBounds(296, 488, 68, 13);
  Label6->SetCaption("benötigte Zeit:");

  Label4 = new TLabel(this);
  Label4->SetBounds(408, 488, 0, 13);
  Label4->SetCaption("Label4");

  Label5 = new TLabel(this);
  Label5->SetBounds(440, 480, 7, 24);
  Label5->SetCaption(":");
  Label5->Font()->SetName("MS Sans Serif");
  Label5->Font()->SetHeight(19);
  Label5->Font()->SetStyle(fsBold);
  Label5->Font()->SetColor(clWindowText);

  Label3 = new TLabel(this);
  Label3->SetBounds(456, 488, 0, 13);
  Label3->SetCaption("Label3");

  OnShow = Handler(&TForm25::FormShow);
}

// From here on the clock writes only the minutes label, once a minute.
void TForm25::FormShow(TObject* /*Sender*/) {
  Label3->SetCaption(IntToStr(ElapsedSeconds));
  Label4->SetCaption(IntToStr(ElapsedMinutes));
  Label2->SetCaption(DateToStr(Date()));
}

namespace {

// The sheet is laid out in dots of a 300-dpi printer. Each position is scaled
// to the resolution of the printer in use, so that the page looks the same on
// every printer; font sizes are in points and need no scaling.
constexpr int kLayoutDpi = 300;

int ToPrinterDots(int layoutDots, int printerDpi) {
  return static_cast<int>((static_cast<long long>(layoutDots) * printerDpi + kLayoutDpi / 2) / kLayoutDpi);
}

void SheetTextOut(int X, int Y, const QString& Text) {
  TPrinter* printer = Printer();
  printer->Canvas()->TextOut(ToPrinterDots(X, printer->XDpi()), ToPrinterDots(Y, printer->YDpi()), Text);
}

}  // namespace

// "beenden und drucken": the result sheet on the default printer, then the
// end. If the job cannot be started, the error is shown and the screen stays,
// with the name still typed.
void TForm25::Button1Click(TObject* /*Sender*/) {
  StudentName = Edit1->Text();
  DateLine = Label2->Caption();
  // The print queue is seen by others: the job bears the program's name.
  Printer()->SetTitle(Application->Title());
  Printer()->BeginDoc();
  TPrinterCanvas* canvas = Printer()->Canvas();
  canvas->Font()->SetName("arial");
  canvas->Font()->SetSize(16);
  SheetTextOut(400, 900, StudentName);
  canvas->Font()->SetSize(14);
  SheetTextOut(400, 1100, "hat beim Einstufungsprogramm");
  canvas->Font()->SetSize(20);
  SheetTextOut(400, 1400, "ENGLISCH");
  canvas->Font()->SetSize(14);
  SheetTextOut(400, 1700, "folgende Punktzahl erreicht:");
  canvas->Font()->SetSize(18);
  SheetTextOut(400, 2000, IntToStr(Score));
  canvas->Font()->SetSize(14);
  SheetTextOut(400, 2500, DateLine);
  SheetTextOut(400, 2800, "benötigte Zeit:");
  SheetTextOut(800, 2800, IntToStr(ElapsedMinutes));
  SheetTextOut(865, 2800, ":");
  SheetTextOut(880, 2800, IntToStr(ElapsedSeconds));
  Printer()->EndDoc();
  Form1->Close();
}

// "beenden ohne zu drucken": the end, at once.
void TForm25::Button3Click(TObject* /*Sender*/) { Form1->Close(); }
