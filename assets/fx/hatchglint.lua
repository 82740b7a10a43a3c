-- Glints in a ring around the emitter whose size follows the frame of the pulse animation.

pAge = Allocate( 1 )
SetNumParticles( 40 )
SetTexture( "spark.png" )
SetBlendMode( kBlendAdditiveAlpha )

pPosition:Init( dLocus + f2dRotation( fOpenCycle( 0, 6.2831853, 10 ) ) * 36 )
pColor:Init( Color( 1, 0.95, 0.6, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pScale:Anim( 0.5 + dFrame * 0.25 )
Anim( fExpire( fLess( 1.5, pAge ) ) )

PlayAnimation( "pulse.xml" )

-- Started with a lifetime, the effect stops emitting after it and ends once its last particle is gone;
-- without one (a title, a level decoration) it goes on until it is killed.
local life = GetFXSystemLife and GetFXSystemLife()
local elapsed = 0
local rate = NewParticleGenerator()
function Update( seconds )
	elapsed = elapsed + seconds
	if not life or elapsed < life then
		CreateParticles( rate( 12, seconds * 1000 ) )
	elseif GetParticleCount() == 0 then
		Done()
	end
end
