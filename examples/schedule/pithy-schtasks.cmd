@rem Runs PITHY in the board folder at five past midnight every night and appends its log to
@rem PITHY.LOG there. Run this once in a Command Prompt as the board's user; change C:\BBS (the
@rem board folder) and C:\PITHY (where PITHY.exe stands) to yours. The same task from the XML:
@rem   schtasks /Create /TN "PITHY nightly" /XML pithy-task.xml
schtasks /Create /TN "PITHY nightly" /SC DAILY /ST 00:05 /F /TR "cmd.exe /c cd /d C:\BBS && C:\PITHY\PITHY.exe >> PITHY.LOG 2>&1"
