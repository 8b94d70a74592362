#pragma once

#include "platform/Vcl.h"

class TForm15 : public TForm {
 public:


  explicit TForm15(TComponent* Owner);
};

extern TForm15* Form15;
