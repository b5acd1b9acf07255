@echo off
rem Creates the Task Scheduler task of one board: PITHY.exe in the board folder at five past
rem midnight every night, its log appended to PITHY.LOG there, each night after a line with the
rem date, and then PITHYCHK.exe --after-run, which adds a line to the log that says how the night
rem went and makes the task's Last Run Result 0x2 when the night left no new bulletins (PITHY
rem reports a missing file with exit code 0). Run it once in a Command Prompt, as the user the
rem board runs as, for each board:
rem   C:\PITHY\examples\schedule\pithy-schtasks.cmd C:\BBS
rem   "C:\Program Files\PITHY\examples\schedule\pithy-schtasks.cmd" "C:\My BBS"
rem   C:\PITHY\examples\schedule\pithy-schtasks.cmd C:\BBS D:\TOOLS\PITHY\PITHY.exe
rem The board folder (C:\BBS when none is given) must hold PITHY.CFG. PITHY.exe is by default the
rem one two folders up from this file (C:\PITHY\PITHY.exe when the ZIP was extracted to C:\), and
rem PITHYCHK.exe is the one beside it. The task is named after the board folder, "PITHY nightly
rem (C-BBS)" for C:\BBS, as a task's name can hold no \ or :. A task of that name that exists
rem already is replaced only when /replace is given as well. Before it creates anything, it runs
rem PITHYCHK in the board folder and stops when PITHYCHK finds an error (a missing PITHY.BBS, a
rem display folder that does not exist). With SCHTASKS=echo set, the task's line is shown instead
rem of created. Started by a double click, it makes the task of C:\BBS and waits for a key before
rem its window closes. Should schtasks find the task's line longer than its 261 characters (long
rem folder names), import pithy-task.xml instead.
rem
rem The task runs only while its user is logged on, and opens a console window on the desktop
rem while it runs at night. To run it whether the user is logged on or not, add
rem   /RU "%USERDOMAIN%\%USERNAME%" /RP *
rem to the schtasks line below (it asks for the password, which Windows keeps for the task; such
rem a task reaches shares by \\SERVER\SHARE paths, but no mapped drive letters), or import
rem pithy-task.xml (README.TXT says how, and what that task can reach).
setlocal EnableExtensions DisableDelayedExpansion
set "STATUS=1"
rem Started without arguments, as a double click in Explorer starts it, its window closes when it
rem ends: then it waits for a key first, so that what it says can be read.
set "FROM_EXPLORER="
if "%~1"=="" set "FROM_EXPLORER=1"

set "BOARD="
set "PROGRAM="
set "REPLACE="
:arguments
if "%~1"=="" goto arguments_done
if /I "%~1"=="/replace" (
  set "REPLACE=1"
) else if not defined BOARD (
  set "BOARD=%~1"
) else if not defined PROGRAM (
  set "PROGRAM=%~1"
) else (
  echo Too many arguments. Give the board folder, and PITHY.exe if it is not the one of the ZIP:
  echo   %~nx0 C:\BBS [C:\PITHY\PITHY.exe] [/replace]
  goto finish
)
shift
goto arguments
:arguments_done
if not defined BOARD set "BOARD=C:\BBS"
if not defined PROGRAM set "PROGRAM=%~dp0..\..\PITHY.exe"
for %%I in ("%BOARD%\.") do set "BOARD=%%~fI"
for %%I in ("%PROGRAM%") do set "PROGRAM=%%~fI"
for %%I in ("%PROGRAM%") do set "CHECKER=%%~dpIPITHYCHK.exe"

if exist "%BOARD%\*" goto board_exists
echo The board folder %BOARD% does not exist. Give yours:
echo   %~nx0 C:\BBS
goto finish
:board_exists
if exist "%BOARD%\PITHY.CFG" goto config_exists
echo The board folder %BOARD% holds no PITHY.CFG: run PITHYCFG there first,
echo or give the folder that holds it.
goto finish
:config_exists
if exist "%PROGRAM%" goto program_exists
echo %PROGRAM% does not exist. Give the path of PITHY.exe after the board folder:
echo   %~nx0 "%BOARD%" C:\PITHY\PITHY.exe
goto finish
:program_exists
if exist "%CHECKER%" goto checker_exists
echo %CHECKER% does not exist: PITHYCHK.exe must stand beside PITHY.exe.
goto finish
:checker_exists

rem The board as tonight's run will meet it.
echo PITHYCHK in %BOARD%:
pushd "%BOARD%"
"%CHECKER%"
set "CHECKED=%ERRORLEVEL%"
popd
if %CHECKED% LSS 2 goto board_checked
echo.
echo PITHYCHK found errors in %BOARD% (above): tonight's run would fail there. Put them
echo right, then run this again. No task was created.
goto finish
:board_checked

rem The task's name: the board folder without the drive's colon, each \ a -.
set "NAME=%BOARD::=%"
set "NAME=%NAME:\=-%"
:name_start
if "%NAME:~0,1%"=="-" (set "NAME=%NAME:~1%" & goto name_start)
:name_end
if "%NAME:~-1%"=="-" (set "NAME=%NAME:~0,-1%" & goto name_end)
set "TASK=PITHY nightly (%NAME%)"

if not defined SCHTASKS set "SCHTASKS=schtasks"
set "FORCE="
if /I "%SCHTASKS%"=="echo" goto task_free
%SCHTASKS% /Query /TN "%TASK%" >nul 2>&1
if errorlevel 1 goto task_free
if defined REPLACE (
  set "FORCE=/F"
  goto task_free
)
echo.
echo The task "%TASK%" exists already; nothing was changed. To see what it runs:
echo   schtasks /Query /TN "%TASK%" /V /FO LIST
echo To replace it with the task of %BOARD%, run this again with /replace:
echo   %~nx0 "%BOARD%" "%PROGRAM%" /replace
goto finish
:task_free
echo.
%SCHTASKS% /Create /TN "%TASK%" /SC DAILY /ST 00:05 %FORCE% /TR "cmd.exe /c cd /d \"%BOARD%\" && >> PITHY.LOG echo %%date%% %%time%%&& \"%PROGRAM%\" >> PITHY.LOG 2>&1 & \"%CHECKER%\" --after-run --log PITHY.LOG >> PITHY.LOG 2>&1"
if errorlevel 1 goto finish
set "STATUS=0"
if /I "%SCHTASKS%"=="echo" goto finish
%SCHTASKS% /Query /TN "PITHY nightly" >nul 2>&1
if errorlevel 1 goto finish
echo.
echo The task "PITHY nightly" of an earlier release exists too. If it runs this board,
echo remove it, so that the board does not run twice a night:
echo   schtasks /Delete /TN "PITHY nightly"
:finish
if defined FROM_EXPLORER (
  echo.
  pause
)
exit /b %STATUS%
