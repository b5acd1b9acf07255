@echo off
rem Creates the Task Scheduler task "PITHY nightly": PITHY.exe in the board folder at five past
rem midnight every night, its log appended to PITHY.LOG there, each night after a line with the
rem date. Run it once in a Command Prompt, as the user the board runs as:
rem   C:\PITHY\examples\schedule\pithy-schtasks.cmd C:\BBS
rem   C:\PITHY\examples\schedule\pithy-schtasks.cmd C:\BBS D:\TOOLS\PITHY\PITHY.exe
rem The board folder (C:\BBS when none is given) must hold PITHY.CFG. PITHY.exe is by default the
rem one two folders up from this file: C:\PITHY\PITHY.exe when the ZIP was extracted to C:\.
rem Nothing is created when a path is wrong; with SCHTASKS=echo set, the task's line is shown
rem instead of created.
rem
rem The task runs only while its user is logged on, and opens a console window on the desktop
rem while it runs at night. To run it whether the user is logged on or not, add
rem   /RU "%USERDOMAIN%\%USERNAME%" /RP *
rem to the schtasks line below (it asks for the password, which Windows keeps for the task; such
rem a task reaches shares by \\SERVER\SHARE paths, but no mapped drive letters), or import
rem pithy-task.xml (README.TXT says how, and what that task can reach).
setlocal
set "BOARD=%~1"
if "%BOARD%"=="" set "BOARD=C:\BBS"
set "PROGRAM=%~2"
if "%PROGRAM%"=="" set "PROGRAM=%~dp0..\..\PITHY.exe"
for %%I in ("%BOARD%\.") do set "BOARD=%%~fI"
for %%I in ("%PROGRAM%") do set "PROGRAM=%%~fI"
if not exist "%BOARD%\*" (
  echo The board folder %BOARD% does not exist. Give yours:
  echo   %~nx0 C:\BBS
  exit /b 1
)
if not exist "%BOARD%\PITHY.CFG" (
  echo The board folder %BOARD% holds no PITHY.CFG: run PITHYCFG there first,
  echo or give the folder that holds it.
  exit /b 1
)
if not exist "%PROGRAM%" (
  echo %PROGRAM% does not exist. Give the path of PITHY.exe after the board folder:
  echo   %~nx0 %BOARD% C:\PITHY\PITHY.exe
  exit /b 1
)
if not defined SCHTASKS set "SCHTASKS=schtasks"
%SCHTASKS% /Create /TN "PITHY nightly" /SC DAILY /ST 00:05 /F /TR "cmd.exe /c cd /d \"%BOARD%\" && >> PITHY.LOG echo %%date%% %%time%%&& \"%PROGRAM%\" >> PITHY.LOG 2>&1"
