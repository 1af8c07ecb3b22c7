@echo off
rem Checks the firmware examples without make: assembles each program that has an expected output
rem (NAME.expected), runs it in the simulator with its input file NAME.in when there is one, and
rem compares what it writes with the expected output byte for byte. Run it in this folder. The
rem tools are taken from the folder above, where the download puts them, or else from the PATH;
rem ROVAN and ROVAN_SIM name others, for example: set ROVAN=C:\tools\rovan.exe
setlocal
if not defined ROVAN if exist "%~dp0..\rovan.exe" set "ROVAN=%~dp0..\rovan.exe"
if not defined ROVAN set "ROVAN=rovan"
if not defined ROVAN_SIM if exist "%~dp0..\rovan-sim.exe" set "ROVAN_SIM=%~dp0..\rovan-sim.exe"
if not defined ROVAN_SIM set "ROVAN_SIM=rovan-sim"
set count=0
for %%f in (*.expected) do (
  call :check %%~nf
  if errorlevel 1 exit /b 1
)
if %count%==0 (
  echo no examples with an expected output in this folder
  exit /b 1
)
echo %count% programs give their expected output
exit /b 0

:check
"%ROVAN%" %1 > %1.console
if errorlevel 1 (
  type %1.console
  echo %1: rovan did not assemble it
  exit /b 1
)
if exist %1.in (
  "%ROVAN_SIM%" %1.hex -i %1.in > %1.out 2> %1.err
) else (
  "%ROVAN_SIM%" %1.hex > %1.out 2> %1.err
)
if errorlevel 1 (
  type %1.err
  echo %1: rovan-sim failed
  exit /b 1
)
fc /b %1.expected %1.out > nul
if errorlevel 1 (
  echo %1: the output differs from %1.expected
  exit /b 1
)
echo %1: as expected
set /a count+=1
exit /b 0
