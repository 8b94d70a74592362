// The title screen, the run state and the elapsed-time clock.
#pragma once

#include "platform/Vcl.h"

// The cumulative score: raised by 1 for each scoring answer, never lowered.
extern int Score;
// The elapsed-time clock, counted by Form1's timer from program start; the
// seconds wrap at 60 into the minutes.
extern int ElapsedSeconds;
extern int ElapsedMinutes;

class TForm1 : public TForm {
 public:
  TTimer* Timer1;
  TButton* Button1;

  void FormCreate(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void Button1Click(TObject* Sender);

  explicit TForm1(TComponent* Owner);
};

extern TForm1* Form1;
