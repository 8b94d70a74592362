// The first reading screen: a letter to Tim and five statements about it.
#pragma once

#include "platform/Vcl.h"

class TForm9 : public TForm {
 public:
  TLabel* Label16;  // caption of the score box
  TEdit* edit1;     // the score box
  TMemo* Memo1;     // the letter; first in the tab order
  // The statements, top to bottom.
  TLabel* Label1;
  TLabel* Label4;
  TLabel* Label5;
  TLabel* Label6;
  TLabel* Label13;
  // Answer boxes, "wrong" then "right" for each statement.
  TLabel* Label9;
  TLabel* Label3;
  TLabel* Label14;
  TLabel* Label10;
  TLabel* Label2;
  TLabel* Label11;
  TLabel* Label8;
  TLabel* Label12;
  TLabel* Label7;
  TLabel* Label15;

  void FormShow(TObject* Sender);
  void Label9Click(TObject* Sender);
  void Label3Click(TObject* Sender);
  void Label14Click(TObject* Sender);
  void Label10Click(TObject* Sender);
  void Label2Click(TObject* Sender);
  void Label11Click(TObject* Sender);
  void Label8Click(TObject* Sender);
  void Label12Click(TObject* Sender);
  void Label7Click(TObject* Sender);
  void Label15Click(TObject* Sender);

  explicit TForm9(TComponent* Owner);

 private:
  void Answer(TLabel* box, bool scores);
};

extern TForm9* Form9;
