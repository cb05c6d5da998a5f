#!/bin/sh
echo handed;
