#!/usr/bin/env bash
# Takes the program's pictures under a virtual X server and saves them in the build folder
# (TRELWYN_BUILD_DIR, build/ when unset). Say what to shoot; with nothing it takes them all:
#   skin     skinned windows in four styles, the whole screen: skin-screenshot.png
#   logon    the logon window in each style, its lobby password panel, its lobby list open and
#            the registration window: logon-<style>.png, logon-lobbypassword.png,
#            logon-lobbylist.png, newuser.png
#   dialogs  the font and create-room dialogs, the user information window (own and another
#            user's), the about box, the system-message and the private-message windows:
#            sfont.png, newroom.png, info-own.png, info-other.png, about.png, sysmsg.png, msg.png
#   main     the lobby window with rooms, users and formatted chat lines: main.png
#   room     the room window with users, a talker and formatted chat lines: room.png
#   roomvideo  the room window with the viewer panel open, the camera bot's frames in two slots
#            and the own camera's preview (a fake camera): roomvideo.png
#   admin    the administrator console's three pages in two styles:
#            admin-users-<style>.png, admin-blacklist-<style>.png, admin-information-<style>.png
#   mixer    the volume mixer, its properties and its advanced dialog over a sample card:
#            mixer.png, mixer-props.png, mixer-advanced.png
#   camera   the room's camera configuration window over a fake camera, the camera source dialog
#            and the camera's controls dialog: camconfig.png, camsource.png, camcontrols.png
#   favorites the favorites window with a folder tree, records and a thumbnail captured from a
#            page window in front: favorites.png
#   skined   the skin editor on its colour and style panels, in the first start's skin and in
#            Mac OS style: skined-colour-<style>.png, skined-style-<style>.png
#   files    the send-file dialog during a transfer and the received-files window:
#            sendfile.png, receivedfiles.png
#   lobbylist  the lobby's user list with staff, framed and away users, its popup, the ignore
#            panel, the buddy panel with its popup, the paid member's icon panel: lobbylist.png,
#            lobbypopup.png, ignorelist.png, buddylist.png, paidicons.png
#   smileys  the lobby chat with smileys and inline pictures from the test server: smileys.png
#   linkpanel  the private window with its insert-link panel open: linkpanel.png
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${TRELWYN_BUILD_DIR:-build}
styles="DeepBlue MacOS WinXP Protein BlueGlass"

# shoot WHAT: runs the screenshot test of WHAT on its own X server and checks its pictures.
shoot() {
  local what=$1 program suite variable value pictures screen=1024x768x24
  mkdir -p "$build"
  local out
  out=$(cd "$build" && pwd)
  case $what in
    skin)
      program=test_skin suite=SkinScreenshot variable=TRELWYN_SKIN_SCREENSHOT
      value="$out/skin-screenshot.png" pictures="skin-screenshot" ;;
    logon)
      program=test_core suite=LogonScreenshot variable=TRELWYN_LOGON_SCREENSHOT value="$out"
      pictures="$(for s in $styles; do printf 'logon-%s ' "$s"; done)logon-lobbypassword logon-lobbylist newuser" ;;
    dialogs)
      program=test_windows suite=DialogScreenshot variable=TRELWYN_DIALOG_SCREENSHOT value="$out"
      pictures="sfont newroom info-own info-other about sysmsg msg" ;;
    roomvideo)
      program=test_windows suite=RoomVideoScreenshot variable=TRELWYN_ROOMVIDEO_SCREENSHOT
      value="$out/roomvideo.png" pictures=roomvideo screen=1280x1024x24 ;;
    files)
      program=test_media suite=FileScreenshot variable=TRELWYN_FILES_SCREENSHOT value="$out"
      pictures="sendfile receivedfiles" ;;
    main | room)
      program=test_windows variable=TRELWYN_${what^^}_SCREENSHOT value="$out/$what.png"
      pictures=$what screen=1280x1024x24
      if [ "$what" = main ]; then suite=MainScreenshot; else suite=RoomScreenshot; fi ;;
    admin)
      program=test_windows suite=AdminScreenshot variable=TRELWYN_ADMIN_SCREENSHOT value="$out"
      pictures="$(for s in DeepBlue MacOS; do printf 'admin-users-%s admin-blacklist-%s admin-information-%s ' "$s" "$s" "$s"; done)" ;;
    mixer)
      program=test_media suite=MixerScreenshot variable=TRELWYN_MIXER_SCREENSHOT value="$out"
      pictures="mixer mixer-props mixer-advanced" ;;
    camera)
      program=test_windows suite=CameraScreenshot variable=TRELWYN_CAMERA_SCREENSHOT value="$out"
      pictures="camconfig camsource camcontrols" ;;
    favorites)
      program=test_windows suite=FavoritesScreenshot variable=TRELWYN_FAVORITES_SCREENSHOT
      value="$out/favorites.png" pictures="favorites" ;;
    skined)
      program=test_windows suite=SkinEditorScreenshot variable=TRELWYN_SKINED_SCREENSHOT
      value="$out"
      pictures="skined-colour-DeepBlue skined-style-DeepBlue skined-colour-MacOS skined-style-MacOS" ;;
    lobbylist)
      program=test_windows suite=LobbyListScreenshot variable=TRELWYN_LOBBYLIST_SCREENSHOT
      value="$out" pictures="lobbylist lobbypopup ignorelist buddylist paidicons" screen=1280x1024x24 ;;
    smileys | linkpanel)
      program=test_windows variable=TRELWYN_${what^^}_SCREENSHOT value="$out/$what.png"
      pictures=$what screen=1280x1024x24
      if [ "$what" = smileys ]; then suite=SmileyScreenshot; else suite=LinkPanelScreenshot; fi ;;
    *)
      echo "usage: $0 [skin|logon|dialogs|main|room|roomvideo|admin|mixer|camera|favorites|skined|files|lobbylist|smileys|linkpanel]..." >&2
      exit 2 ;;
  esac
  local prog="$out/tests/$program"
  if [ ! -x "$prog" ]; then
    cmake -S . -B "$build" -G Ninja >/dev/null
    cmake --build "$build" -j 4 --target "$program"
  fi
  local p log="$out/$what-screenshot.log"
  for p in $pictures; do rm -f "$out/$p.png"; done
  local runtime
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0" \
    XDG_RUNTIME_DIR="$runtime" timeout 120 xvfb-run -a -s "-screen 0 $screen" \
    env QT_QPA_PLATFORM=xcb "$variable=$value" "$prog" --gtest_filter="$suite.*" >"$log" 2>&1 ||
    true
  rm -rf "$runtime"
  grep -q "\[  PASSED  \] 1 test" "$log" || { cat "$log" >&2; exit 1; }
  for p in $pictures; do
    [ -s "$out/$p.png" ] || { echo "screenshot $what: no picture $p.png" >&2; exit 1; }
  done
  echo "screenshot $what: $(for p in $pictures; do printf '%s ' "$build/$p.png"; done)"
}

[ $# -gt 0 ] || set -- skin logon dialogs main room roomvideo admin mixer camera favorites skined files lobbylist smileys linkpanel
for what in "$@"; do shoot "$what"; done
