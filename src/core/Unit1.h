// The title screen, the run state and the elapsed-time clock.
#pragma once

#include "platform/Vcl.h"

// The cumulative score: raised by 1 for each scoring answer, never lowered.
extern int Score;
// The elapsed-time clock, counted by Form1's timer from program start; the
// seconds wrap at 60 into the minutes.
extern int ElapsedSeconds;
extern int ElapsedMinutes;

// Created in this order, which is also the stacking and tab order: the labels,
// the two clips (no tab stops), then "weiter", which takes the focus.
class TForm1 : public TForm {
 public:
  TLabel* Label2;  // the title
  TLabel* Label1;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TLabel* Label6;  // the edition line
  TAnimate* Animate2;
  TAnimate* Animate1;
  TButton* Button1;
  TTimer* Timer1;

  void FormCreate(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void Button1Click(TObject* Sender);

  explicit TForm1(TComponent* Owner);
};

extern TForm1* Form1;
