// The last reading screen: women who run farms in the USA.
#pragma once

#include "platform/Vcl.h"

class TForm23 : public TForm {
 public:
  TLabel* Label16;  // caption of the score box
  TEdit* Edit1;     // the score box
  TMemo* Memo1;     // the passage; first in the tab order
  // The statements, top to bottom.
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  // The "right" boxes of statements 1 to 5.
  TLabel* Label6;
  TLabel* Label7;
  TLabel* Label8;
  TLabel* Label9;
  TLabel* Label10;
  // The "false" boxes of statements 1 to 5.
  TLabel* Label11;
  TLabel* Label12;
  TLabel* Label13;
  TLabel* Label14;
  TLabel* Label15;

  void FormShow(TObject* Sender);
  void Label6Click(TObject* Sender);
  void Label7Click(TObject* Sender);
  void Label8Click(TObject* Sender);
  void Label9Click(TObject* Sender);
  void Label10Click(TObject* Sender);
  void Label11Click(TObject* Sender);
  void Label12Click(TObject* Sender);
  void Label13Click(TObject* Sender);
  void Label14Click(TObject* Sender);
  void Label15Click(TObject* Sender);

  explicit TForm23(TComponent* Owner);

 private:
  void Answer(TLabel* box, bool scores);
};

extern TForm23* Form23;
