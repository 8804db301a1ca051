// MMSYSTEM: the MCI command interface of the CD audio device and the auxiliary audio
// (volume) calls.
#pragma once

#include "platform/win16/types.h"

typedef DWORD MCIERROR;
typedef UINT MCIDEVICEID;

// Multimedia system errors (aux calls).
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALPARAM 11

// MCI errors returned by mciSendCommand; 0 is success.
#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_OUT_OF_MEMORY (MCIERR_BASE + 8)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_MUST_USE_SHAREABLE (MCIERR_BASE + 13)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_FLAGS_NOT_COMPATIBLE (MCIERR_BASE + 28)
#define MCIERR_BAD_CONSTANT (MCIERR_BASE + 34)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 38)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 47)

// Command messages.
#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_STOP 0x0808
#define MCI_PAUSE 0x0809
#define MCI_SET 0x080D
#define MCI_STATUS 0x0814

// Flags common to every command.
#define MCI_NOTIFY 0x00000001L
#define MCI_WAIT 0x00000002L
#define MCI_FROM 0x00000004L
#define MCI_TO 0x00000008L
#define MCI_TRACK 0x00000010L

// MCI_OPEN flags.
#define MCI_OPEN_SHAREABLE 0x00000100L
#define MCI_OPEN_ELEMENT 0x00000200L
#define MCI_OPEN_TYPE_ID 0x00001000L
#define MCI_OPEN_TYPE 0x00002000L

// MCI_STATUS flags and items.
#define MCI_STATUS_ITEM 0x00000100L
#define MCI_STATUS_LENGTH 0x00000001L
#define MCI_STATUS_POSITION 0x00000002L
#define MCI_STATUS_NUMBER_OF_TRACKS 0x00000003L
#define MCI_STATUS_MODE 0x00000004L
#define MCI_STATUS_MEDIA_PRESENT 0x00000005L
#define MCI_STATUS_TIME_FORMAT 0x00000006L
#define MCI_STATUS_READY 0x00000007L
#define MCI_STATUS_CURRENT_TRACK 0x00000008L
// CD audio: whether track dwTrack is audio (MCI_CDA_TRACK_AUDIO) or data (MCI_CDA_TRACK_OTHER).
#define MCI_CDA_STATUS_TYPE_TRACK 0x00004001L
#define MCI_CDA_TRACK_AUDIO 1088
#define MCI_CDA_TRACK_OTHER 1089
// CD audio, this layer's own: 1 when the disc was paused (MCI_PAUSE while it played) and
// has not been played, stopped or changed since. The mode reads stopped all the same.
#define MCI_CDA_STATUS_PAUSED 0x00004002L
// This device's own: the sectors of the disc in the drive that could not be read and were
// played as silence.
#define MCI_CDA_STATUS_BAD_SECTORS 0x00004080L

// MCI_SET flags.
#define MCI_SET_DOOR_OPEN 0x00000100L
#define MCI_SET_DOOR_CLOSED 0x00000200L
#define MCI_SET_TIME_FORMAT 0x00000400L

// Time formats.
#define MCI_FORMAT_MILLISECONDS 0
#define MCI_FORMAT_MSF 2
#define MCI_FORMAT_TMSF 10

// Device modes (MCI_STATUS_MODE).
#define MCI_MODE_NOT_READY 524
#define MCI_MODE_STOP 525
#define MCI_MODE_PLAY 526
#define MCI_MODE_RECORD 527
#define MCI_MODE_SEEK 528
#define MCI_MODE_PAUSE 529
#define MCI_MODE_OPEN 530

#define MCI_DEVTYPE_CD_AUDIO 0x0204

// Posted to the callback window: wParam the code below, LOWORD(lParam) the device id.
#define MM_MCINOTIFY 0x03B9
#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008

// TMSF positions: byte 0 track, byte 1 minutes, byte 2 seconds, byte 3 frames.
#define MCI_TMSF_TRACK(t) ((BYTE)(t))
#define MCI_TMSF_MINUTE(t) ((BYTE)(((WORD)(t)) >> 8))
#define MCI_TMSF_SECOND(t) ((BYTE)((DWORD)(t) >> 16))
#define MCI_TMSF_FRAME(t) ((BYTE)((DWORD)(t) >> 24))
#define MCI_MAKE_TMSF(t, m, s, f) \
    ((DWORD)(((DWORD)(BYTE)(t)) | ((DWORD)(BYTE)(m) << 8) | ((DWORD)(BYTE)(s) << 16) | ((DWORD)(BYTE)(f) << 24)))
// MSF values (track lengths in TMSF, positions in MSF): byte 0 minutes, 1 seconds, 2 frames.
#define MCI_MSF_MINUTE(msf) ((BYTE)(msf))
#define MCI_MSF_SECOND(msf) ((BYTE)(((WORD)(msf)) >> 8))
#define MCI_MSF_FRAME(msf) ((BYTE)((DWORD)(msf) >> 16))
#define MCI_MAKE_MSF(m, s, f) ((DWORD)(((DWORD)(BYTE)(m)) | ((DWORD)(BYTE)(s) << 8) | ((DWORD)(BYTE)(f) << 16)))

// Parameter blocks. dwCallback holds the window to notify (its 16-bit handle value).
struct MCI_GENERIC_PARMS {
    DWORD dwCallback;
};

struct MCI_OPEN_PARMS {
    DWORD dwCallback;
    MCIDEVICEID wDeviceID;  // out: the id of the opened device
    UINT wReserved0;
    // A device name ("cdaudio"), or with MCI_OPEN_TYPE_ID the type id in the low word:
    // (LPCSTR)MCI_DEVTYPE_CD_AUDIO.
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};

struct MCI_SET_PARMS {
    DWORD dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};

struct MCI_STATUS_PARMS {
    DWORD dwCallback;
    DWORD dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};

struct MCI_PLAY_PARMS {
    DWORD dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};

typedef MCI_OPEN_PARMS* LPMCI_OPEN_PARMS;
typedef MCI_SET_PARMS* LPMCI_SET_PARMS;
typedef MCI_STATUS_PARMS* LPMCI_STATUS_PARMS;
typedef MCI_PLAY_PARMS* LPMCI_PLAY_PARMS;
typedef MCI_GENERIC_PARMS* LPMCI_GENERIC_PARMS;

// Sends one command. dwParam2 is the command's parameter block, or NULL where the command
// takes none (pause, stop, close and the door commands may go without one).
MCIERROR mciSendCommand(MCIDEVICEID wDeviceID, UINT uMessage, DWORD dwParam1, LPVOID dwParam2);

// The text for an MCI error, at most wSize - 1 characters. For the error of the last failed
// MCI_OPEN it is the device's own reason where it gave one (the image that is not there,
// the service that did not start), else the error's general text. FALSE for no buffer.
BOOL mciGetErrorString(DWORD dwError, LPSTR lpstrBuffer, UINT wSize);

// Auxiliary audio devices. The CD audio volume device is named "CD Audio".
#define MAXPNAMELEN 32
#define AUXCAPS_CDAUDIO 1
#define AUXCAPS_VOLUME 0x0001
#define AUXCAPS_LRVOLUME 0x0002

struct AUXCAPS {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    char szPname[MAXPNAMELEN];
    WORD wTechnology;
    DWORD dwSupport;
};
static_assert(sizeof(AUXCAPS) == 44, "AUXCAPS is 44 bytes, as callers pass its size");
typedef AUXCAPS* LPAUXCAPS;

UINT auxGetNumDevs();
// Fills at most wSize bytes of the block.
UINT auxGetDevCaps(UINT uDeviceID, LPAUXCAPS lpCaps, UINT wSize);
// Volume: low word left channel, high word right channel, 0 to 65535 each.
UINT auxGetVolume(UINT uDeviceID, DWORD* lpdwVolume);
UINT auxSetVolume(UINT uDeviceID, DWORD dwVolume);

// This layer's own call, beside MCI: the texts a disc carries (a drive's CD-Text, a CD
// sheet's TITLE and PERFORMER, a TOC file's CD_TEXT), for a disc the title database does
// not know yet, in UTF-8 (AnsiFromUtf8 gives them in the layer's character set). `uTrack`
// 0 is the disc itself, 1 to the number of tracks a track; `uWhat`
// is CDTEXT_TITLE or CDTEXT_PERFORMER. Returns 0 and the text, cut to wSize - 1 bytes and
// "" when the disc has none; or MCIERR_INVALID_DEVICE_ID, MCIERR_DEVICE_NOT_READY (no
// disc), MCIERR_OUTOFRANGE (no such track), MCIERR_BAD_CONSTANT (no such text),
// MCIERR_NULL_PARAMETER_BLOCK (no buffer). Nothing is sent to the drive.
#define CDTEXT_TITLE 1
#define CDTEXT_PERFORMER 2
MCIERROR cdGetDiscText(MCIDEVICEID wDeviceID, UINT uTrack, UINT uWhat, LPSTR lpszText, UINT wSize);

// This layer's own calls: the disc of device wDeviceID looked up online, off the caller's
// thread: MusicBrainz by its disc ID (lpszMusicBrainz, the service's base address), then
// gnudb (lpszGnudb, the whole address of its CDDB CGI). The environment's
// KORVA_MUSICBRAINZ_URL and KORVA_GNUDB_URL go before these; null or "" takes the
// services' own addresses. When the
// lookup is over, uMessage is posted to hwnd with wParam the serial returned in
// *lpdwSerial and lParam 1 when a service knew the disc, 0 when none did or none answered.
// With hwnd 0 the lookup runs on the caller's thread instead and is over when the call
// returns; nothing is posted. A disc is asked for once while the program runs; a disc that
// every service answered not to know is not asked for again for a day (remembered in the
// file lpszMissFile). A service that cannot be reached (no network) is not asked, and
// when none can be, the lookup is over at once. Returns 0, or an MCI error for a device or
// disc it cannot read.
MCIERROR cdLookupOnline(MCIDEVICEID wDeviceID, LPCSTR lpszMusicBrainz, LPCSTR lpszGnudb, LPCSTR lpszMissFile,
                        HWND hwnd, UINT uMessage, DWORD* lpdwSerial);
// A text of lookup dwSerial, which must be the last one over: what it found, in UTF-8, as
// cdGetDiscText gives a disc's own (uTrack 0 the disc); CDTEXT_SOURCE the service's name;
// CDTEXT_REASON (uTrack 0) why it found nothing, "" when it found the disc.
// MCIERR_OUTOFRANGE for another serial or a track it has no texts of.
#define CDTEXT_SOURCE 3
#define CDTEXT_REASON 4
MCIERROR cdGetOnlineText(DWORD dwSerial, UINT uTrack, UINT uWhat, LPSTR lpszText, UINT wSize);
