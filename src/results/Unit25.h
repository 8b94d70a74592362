// The finish screen: the time taken, the name for the result sheet, and the
// two ways to end the test: with the printed sheet or without.
#pragma once

#include <QString>

#include "platform/Vcl.h"

// What the result sheet prints, taken from the screen at the click on
// "beenden und drucken": the name as typed and the date line.
extern QString StudentName;
extern QString DateLine;

// Created in this order, which is also the stacking and tab order: the name
// entry takes the focus; the date label lies beneath Label7, which covers it.
class TForm25 : public TForm {
 public:
  TLabel* Label1;
  TEdit* Edit1;  // the name entry
  TButton* Button3;
  TLabel* Label2;  // the date, read for the result sheet
  TLabel* Label7;
  TButton* Button1;
  TLabel* Label6;
  TLabel* Label4;  // the minutes, also written by the clock
  TLabel* Label5;
  TLabel* Label3;  // the seconds

  void FormShow(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button3Click(TObject* Sender);

  explicit TForm25(TComponent* Owner);
};

extern TForm25* Form25;
