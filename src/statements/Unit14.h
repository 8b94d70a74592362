/*
 * The reading screen about a commuter to the City of London.
 */
#pragma once

#include "platform/Vcl.h"

class TForm14 : public TForm {
 public:


  explicit TForm14(TComponent* Owner);
};

extern TForm14* Form14;
