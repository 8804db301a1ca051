// korva-cdd: the per-user CD audio service.
#include "platform/mmsystem/service/service_main.h"

int main(int argc, char** argv) { return korva::cdd::serviceMain(argc, argv); }
